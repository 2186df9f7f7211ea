// A working directory deeper than PATH_MAX: the system calls use paths
// relative to the project, so the depth does not matter.

#include <gtest/gtest.h>

#include <climits>

#include "harness.h"

using namespace e2e;

namespace {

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
  EXPECT_NE(result.out.find("Kleines Webprojekt erfolgreich initialisiert.\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;

  RunOptions check;
  check.binary = "/bin/sh";
  check.args = {"-c", descend +
                          "for f in .gitignore .dockerignore .vscode/tasks.json .vscode/launch.json Dockerfile "
                          "docker-compose.yml backend/tsconfig.json backend/src/index.ts "
                          "backend/src/static/index.html; do [ -f \"$f\" ] || echo \"missing $f\"; done"};
  RunResult files = runGeruest(scratch, "", check);
  EXPECT_EQ(files.exitStatus, 0);
  EXPECT_EQ(files.out, "");
  removeScratch(scratch);
}

}  // namespace
