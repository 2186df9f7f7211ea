// A run killed (SIGKILL) at moments of the safe writer, by strace's fault
// injection: it leaves no file the project does not own, except a replaced
// file's temporary name between its link and its rename, and the next run
// removes that.

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

TEST(KilledRun, NoMomentOfTheWriterLeavesAFileThatTheNextRunKeeps) {
  Scratch probe = makeScratch();
  RunOptions check;
  check.binary = "/bin/sh";
  check.args = {"-c", "strace -o /dev/null /bin/true"};
  const bool traceable = runGeruest(probe, "", check).exitStatus == 0;
  removeScratch(probe);
  if (!traceable) GTEST_SKIP() << "strace is missing or may not trace here";

  // Where each moment falls is read from a traced run of the same project:
  // the writer's calls, in order. (Under the sanitizers that run ends by an
  // abort at its exit, its trace whole.) It also shows the Dockerfile the run
  // writes.
  std::vector<std::string> calls;
  std::string generated;
  {
    Scratch traced = makeScratch();
    writeFile(traced.work / "Dockerfile", "FROM mine\n");
    RunOptions options;
    options.wrapper = {"/usr/bin/env", "strace", "-o", (traced.root / "calls").string(), "-e",
                       "trace=linkat,renameat,fchmod"};
    runGeruest(traced, "a\nshop\nexpress\n\n", options);
    std::istringstream lines(readFile(traced.root / "calls"));
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("+++")) calls.push_back(line);
    }
    generated = readFile(traced.work / "Dockerfile");
    removeScratch(traced);
  }
  ASSERT_NE(generated, "FROM mine\n");
  // strace's when= for the first call of the kind that names the text; with
  // `before`, for the last call of the kind ahead of the first call of any
  // kind that names that.
  auto numberOf = [&](const std::string& kind, const std::string& names, const std::string& before = "") {
    int number = 0;
    for (const std::string& call : calls) {
      if (!before.empty() && call.find(before) != std::string::npos) return number;
      if (!call.starts_with(kind + "(")) continue;
      ++number;
      if (before.empty() && call.find(names) != std::string::npos) return number;
    }
    return 0;
  };

  // The user's Dockerfile is replaced: its mode set, linked to a temporary
  // name, renamed over it; backend/package.json (its scripts) likewise; the
  // project's new files are linked to their names.
  struct Moment {
    std::string what, syscall;
    int when;
    std::string leftBehind;   // how the one temporary name left starts; empty: none
    bool dockerfileReplaced;  // before the kill
  };
  const Moment moments[] = {
      {"before a new file gets its name", "linkat", numberOf("linkat", "\"tsconfig.json\""), "", false},
      {"with the replacement written, before its mode is set", "fchmod", numberOf("fchmod", "", "\".Dockerfile."), "",
       false},
      {"before the replacement gets its temporary name", "linkat", numberOf("linkat", "\".Dockerfile."), "", false},
      {"between the temporary name and the rename", "renameat", numberOf("renameat", "\".Dockerfile."),
       ".Dockerfile.", false},
      {"between the scripts' temporary name and their rename", "renameat", numberOf("renameat", "\".package.json."),
       "backend/.package.json.", false},
      {"before a later new file gets its name", "linkat", numberOf("linkat", "\"docker-compose.yml\""), "", true},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    ASSERT_GT(m.when, 0) << "not in the traced run";
    Scratch scratch = makeScratch();
    writeFile(scratch.work / "Dockerfile", "FROM mine\n");
    RunOptions killed;
    killed.wrapper = {"/usr/bin/env", "strace", "-o", "/dev/null", "-e", "trace=" + m.syscall, "-e",
                      "inject=" + m.syscall + ":error=EIO:signal=KILL:when=" + std::to_string(m.when)};
    RunResult result = runGeruest(scratch, "a\nshop\nexpress\n\n", killed);
    EXPECT_EQ(result.signal, SIGKILL) << result.out << result.err;
    // The old file or the new one, whole.
    EXPECT_EQ(readFile(scratch.work / "Dockerfile"), m.dockerfileReplaced ? generated : "FROM mine\n");
    const std::vector<std::string> left = temporaryFiles(scratch.work);
    if (!m.leftBehind.empty()) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(left[0].starts_with(m.leftBehind)) << left[0];
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.work / left[0])));
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }

    RunResult next = runGeruest(scratch, "a\nshop\nexpress\n\n");
    EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
    EXPECT_EQ(temporaryFiles(scratch.work), std::vector<std::string>{});
    EXPECT_EQ(readFile(scratch.work / "Dockerfile"), generated);
    removeScratch(scratch);
  }
}

}  // namespace
