// A working directory, or a DIRECTORY, deeper than PATH_MAX: the system calls
// use paths relative to the project (and walk DIRECTORY one component at a
// time), so the depth does not matter.

#include <gtest/gtest.h>

#include <climits>

#include "harness.h"

using namespace e2e;

namespace {

// A "missing" line for each of the files that is no regular file in the
// directory the shell's `descend` climbs into, one level at a time.
std::string missingBelow(const Scratch& scratch, const std::string& descend, const std::string& files) {
  RunOptions check;
  check.binary = "/bin/sh";
  check.args = {"-c", descend + "for f in " + files + "; do [ -f \"$f\" ] || echo \"missing $f\"; done"};
  RunResult result = runGeruest(scratch, "", check);
  EXPECT_EQ(result.exitStatus, 0);
  return result.out;
}

TEST(DeepDirectory, TheWholeProjectIsWrittenAndNoStepIsSkippedSilently) {
  Scratch scratch = makeScratch();
  // 50 levels of 100 characters: no absolute path of it fits in PATH_MAX. The
  // shell climbs down one level at a time, makes them as it goes, and checks
  // the result the same way.
  const std::string level(100, 'd');
  static_assert(50 * 101 > PATH_MAX);
  const std::string descend = "i=0; while [ $i -lt 50 ]; do mkdir -p " + level + " && cd -P " + level +
                              " || exit 99; i=$((i+1)); done; ";
  RunOptions options;
  options.wrapper = {"/bin/sh", "-c", descend + "exec \"$0\""};
  RunResult result = runGeruest(scratch, "a\nshop\nexpress\n\n", options);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(smallSuccess), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;

  EXPECT_EQ(missingBelow(scratch, descend,
                         ".gitignore .dockerignore .vscode/tasks.json .vscode/launch.json Dockerfile "
                         "docker-compose.yml backend/tsconfig.json backend/src/index.ts backend/src/static/index.html"),
            "");
  removeScratch(scratch);
}

TEST(DeepDirectory, ADirectoryLongerThanPathMaxIsMadeAsMkdirMakesIt) {
  Scratch scratch = makeScratch();
  const std::string level(100, 'd');
  std::string directory;
  for (int i = 0; i < 50; ++i) directory += (i > 0 ? "/" : "") + level;
  static_assert(50 * 101 > PATH_MAX);
  const std::string descend = "i=0; while [ $i -lt 50 ]; do cd -P " + level + " || exit 99; i=$((i+1)); done; ";

  RunOptions options;
  options.args = {"-k", "a", "--name", "shop", "-s", "express", "-y", directory};
  RunResult result = runGeruest(scratch, "", options);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_TRUE(result.out.ends_with("cd " + directory + "/backend && npm run dev\n"
                                   "  Im Browser öffnen: http://localhost:8800/\n"))
      << result.out.substr(result.out.size() > 400 ? result.out.size() - 400 : 0);
  EXPECT_EQ(recordedCommands(scratch).size(), 3u);

  // The dry run looks into it as well: the files are there now, as the run
  // would write them.
  options.args.push_back("--dry-run");
  RunResult dry = runGeruest(scratch, "", options);
  EXPECT_EQ(dry.exitStatus, 0);
  EXPECT_NE(dry.out.find("  Datei bleibt: " + directory + "/Dockerfile\n"), std::string::npos);

  EXPECT_EQ(missingBelow(scratch, descend,
                         ".gitignore .vscode/tasks.json Dockerfile backend/src/index.ts backend/src/static/index.html"),
            "");
  removeScratch(scratch);
}

}  // namespace
