// The tool on a terminal, as a user runs it: its children write to and read
// from the terminal as if the user had started them, and a key typed there
// reaches tool and child together, once.

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "harness.h"
#include "terminal.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

class OnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = makeScratch();
    marker = scratch.root / "marker";
  }
  void TearDown() override { removeScratch(scratch); }
  RunOptions withArgs(std::vector<std::string> args, std::vector<std::string> env = {}) {
    RunOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    options.env.push_back("STANDIN_MARKER=" + marker.string());
    return options;
  }
  Scratch scratch;
  fs::path marker;
};

const std::vector<std::string> smallExpress = {"-k", "a", "--name", "shop", "-s", "express", "-y"};

TEST_F(OnATerminal, TheRealNpmInitWritesToTheTerminalUnderTostop) {
  // With tostop, a process outside the terminal's foreground group that
  // writes to it is stopped; npm init writes the package.json it made.
  const std::string npm = realProgram("npm");
  if (npm.empty()) GTEST_SKIP() << "npm is not installed";
  Terminal terminal = startInTerminal(
      scratch,
      withArgs(smallExpress, {"STANDIN_REAL_MATCH=npm init*", "STANDIN_REAL=" + npm, "npm_config_update_notifier=false"}),
      TerminalSetup{true});
  RunResult result = finishInTerminal(terminal);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("Wrote to "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Kleines Webprojekt erfolgreich initialisiert."), std::string::npos) << result.out;
  EXPECT_NE(readFile(scratch.work / "backend/package.json").find("\"name\": \"backend\""), std::string::npos);
}

TEST_F(OnATerminal, AChildAsksTheUserOnTheTerminalAndGetsTheAnswer) {
  // A generator that asks a question reads /dev/tty; outside the foreground
  // group it would be stopped by SIGTTIN (and by SIGTTOU for the question).
  Terminal terminal = startInTerminal(scratch, withArgs({"-k", "c", "--name", "app", "-y"}, {"STANDIN_TTY_MATCH=npx*"}),
                                      TerminalSetup{true});
  ASSERT_TRUE(waitForShown(terminal, "standin question: "));
  typeKeys(terminal, "ja\n");
  RunResult result = finishInTerminal(terminal);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(readFile(marker).find("tty answer ja\n"), std::string::npos) << readFile(marker);
}

TEST_F(OnATerminal, AStopFromTheTerminalOrForTheToolAloneReachesTheChildOnce) {
  enum class How { Keys, KillTheTool, HangUp };
  struct Case {
    std::string label;
    How how;
    std::string keys;
    int signal;
    std::string name;
  };
  const Case cases[] = {
      {"Ctrl-C", How::Keys, "\x03", SIGINT, "SIGINT"},
      {"Ctrl-\\", How::Keys, "\x1c", SIGQUIT, "SIGQUIT"},
      {"kill -TERM of the tool", How::KillTheTool, "", SIGTERM, "SIGTERM"},
      // The hangup reaches the session's leader, the tool, alone.
      {"the terminal hung up", How::HangUp, "", SIGHUP, "SIGHUP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    removeScratch(scratch);
    SetUp();
    Terminal terminal = startInTerminal(
        scratch, withArgs(smallExpress, {"STANDIN_SLEEP_MATCH=" + expressInstall, "STANDIN_SLEEP_SECONDS=30"}));
    Sleeper sleeper = sleeperIn(waitForText(marker, "started "));
    switch (c.how) {
      case How::Keys:
        typeKeys(terminal, c.keys);
        break;
      case How::KillTheTool:
        ::kill(terminal.pid, c.signal);
        break;
      case How::HangUp:
        ::close(terminal.master);
        terminal.master = -1;
        break;
    }
    RunResult result = finishInTerminal(terminal);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_FALSE(result.coreDumped);
    if (c.how != How::HangUp) {
      EXPECT_NE(result.out.find(interruptedLine(c.name)), std::string::npos) << result.out;
    }
    EXPECT_EQ(timesGot(readFile(marker), c.name), 1u) << readFile(marker);
    EXPECT_TRUE(processEnds(sleeper.standin, 0)) << "the stand-in was not waited for";
    EXPECT_TRUE(processEnds(sleeper.grandchild, 10)) << "the stand-in's own child was left running";
    EXPECT_EQ(recordedCommands(scratch).size(), 2u);
  }
}

TEST_F(OnATerminal, CtrlCEndsWhatTheChildLeftOutsideTheTerminalsReachAsWell) {
  // A daemon the stand-in left (a session of its own: the terminal's Ctrl-C
  // does not reach it) gets the SIGINT from the tool, or SIGKILL 5 s later
  // when it ignores that.
  for (bool ignores : {false, true}) {
    SCOPED_TRACE(ignores ? "the orphan ignores SIGINT" : "the orphan ends by SIGINT");
    removeScratch(scratch);
    SetUp();
    std::vector<std::string> env = {"STANDIN_SLEEP_MATCH=" + expressInstall, "STANDIN_SLEEP_SECONDS=30",
                                    "STANDIN_ORPHAN_MATCH=" + expressInstall};
    if (ignores) env.push_back("STANDIN_ORPHAN_IGNORE=1");
    Terminal terminal = startInTerminal(scratch, withArgs(smallExpress, env));
    const pid_t orphan = orphanIn(waitForText(marker, "started "));
    ASSERT_GT(orphan, 0);
    typeKeys(terminal, "\x03");
    RunResult result = finishInTerminal(terminal);
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_TRUE(processEnds(orphan, 0)) << "the orphan outlived the tool";
    if (!processEnds(orphan, 0)) ::kill(orphan, SIGKILL);
    // The stand-in itself got Ctrl-C once, from the terminal.
    EXPECT_EQ(timesGot(readFile(marker), "SIGINT"), 1u) << readFile(marker);
    EXPECT_EQ(result.out.find(killedAfterGraceLine("SIGINT")) != std::string::npos, ignores) << result.out;
    EXPECT_EQ(readFile(marker).find("orphan got SIGINT\n") != std::string::npos, !ignores) << readFile(marker);
    EXPECT_NE(result.out.find(interruptedLine("SIGINT")), std::string::npos) << result.out;
  }
}

}  // namespace
