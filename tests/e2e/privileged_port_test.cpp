// A port this user may not open is not reported as one in use.

#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"

using namespace e2e;

namespace {

// Pipes port 80 with a confirming "j" into the dialogue, then gives the same port as an option,
// where no question follows. It needs a user for whom port 80 is closed, and skips where none can
// be had.
TEST(PrivilegedPort, IsReportedAsNotAllowedAndCanStillBeTakenAfterConfirmation) {
  Unprivileged user = unprivilegedUser();
  if (!user.whyNot.empty()) GTEST_SKIP() << user.whyNot;
  if (user.uid == 0) GTEST_SKIP() << "root may open any port";
  int firstUnprivileged = 1024;
  // If the file cannot be opened, the extraction leaves 1024 in place.
  std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> firstUnprivileged;
  if (firstUnprivileged <= 80) GTEST_SKIP() << "every user may open port 80 here";

  Scratch scratch = makeScratch();
  shareScratch(scratch, user);
  RunOptions options;
  options.wrapper = user.wrapper;
  RunResult result = runGeruest(scratch, "a\nshop\nexpress\n80\nj\n", options);
  EXPECT_TRUE(result.out.starts_with(menu + namePrompt + serverPrompt + portPrompt("Backend", 8800) +
                                     "Port 80 darf dieser Benutzer nicht öffnen.\n" + continuePrompt +
                                     smallStart))
      << result.out;
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(readFile(scratch.work / "Dockerfile").find("EXPOSE 80\n"), std::string::npos);

  // From an option the port is kept, with the same line as a warning.
  RunOptions withOption = options;
  // Every answer comes as an option, so the input is empty; this run works in the directory the
  // first one filled.
  withOption.args = {"-k", "a", "--name", "shop", "-s", "express", "--backend-port", "80"};
  RunResult fromOption = runGeruest(scratch, "", withOption);
  EXPECT_TRUE(fromOption.out.starts_with("Port 80 darf dieser Benutzer nicht öffnen.\nInitialisiere")) << fromOption.out;
  removeScratch(scratch);
}

}  // namespace
