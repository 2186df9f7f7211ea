// Stop signals, the signal state the children start with, a child stopped
// by job control, and a standard output that is gone or blocked, with the
// real binary. (On a terminal: terminal_test.cpp.)

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/syscall.h>

#include "harness.h"
#include "test_support.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string smallExpress = "a\nshop\nexpress\n\n";
std::string smallDialogue() { return menu + namePrompt + serverPrompt + portPrompt("Backend", 8800); }
using SignalSet = std::uint64_t;  // bit n-1 for signal n, as /proc shows it

SignalSet bit(int signal) { return SignalSet{1} << (signal - 1); }

SignalSet hexSet(const std::string& text) { return std::stoull(text, nullptr, 16); }

// "SigIgn", "SigBlk", "SigCgt" of a running process.
SignalSet procSignals(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key + ":")) return hexSet(line.substr(key.size() + 1));
  }
  ADD_FAILURE() << "no " << key << " for process " << pid;
  return 0;
}

// The stand-in's own "signals <name> ignored=<hex> blocked=<hex>" line, the first one.
struct ChildSignals {
  SignalSet ignored = 0;
  SignalSet blocked = 0;
};

ChildSignals childSignalsIn(const std::string& marker) {
  ChildSignals child;
  std::size_t at = marker.find("signals ");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no signal report in:\n" << marker;
    return child;
  }
  std::istringstream in(marker.substr(at));
  std::string word, name, ignored, blocked;
  in >> word >> name >> ignored >> blocked;
  child.ignored = hexSet(ignored.substr(ignored.find('=') + 1));
  child.blocked = hexSet(blocked.substr(blocked.find('=') + 1));
  return child;
}

// Every entry below the directory, relative to it.
std::set<std::string> tree(const fs::path& dir) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) entries.insert(fs::relative(entry.path(), dir).string());
  return entries;
}

class Signals : public ::testing::Test {
 protected:
  void SetUp() override { freshScratch(); }
  void TearDown() override {
    if (!scratch.root.empty()) removeScratch(scratch);
  }
  void freshScratch() {
    TearDown();
    scratch = makeScratch();
    marker = scratch.root / "marker";
  }
  // The stand-in whose command line matches sleeps, reporting to the marker.
  RunOptions sleepingAt(const std::string& match) {
    RunOptions options;
    options.env = {"STANDIN_MARKER=" + marker.string(), "STANDIN_SLEEP_MATCH=" + match, "STANDIN_SLEEP_SECONDS=30"};
    return options;
  }
  Scratch scratch;
  fs::path marker;
};

TEST_F(Signals, StopSignalWhileAChildRunsIsPassedOnToItAndEndsTheRunBySignal) {
  struct Case {
    std::string input;
    std::string sleepingCommand;
    int signal;
    std::string name;
    bool toGroup;  // to the tool's whole process group, as some callers send it
    std::size_t commandsRun;
    std::set<std::string> entries;  // everything in the working directory at the end
  };
  const std::set<std::string> afterInit = {"backend", "backend/src", "backend/src/static", "backend/package.json"};
  const Case cases[] = {
      {smallExpress, expressInstall, SIGTERM, "SIGTERM", false, 2, afterInit},
      {smallExpress, expressInstall, SIGINT, "SIGINT", false, 2, afterInit},
      {smallExpress, expressInstall, SIGHUP, "SIGHUP", false, 2, afterInit},
      {smallExpress, expressInstall, SIGQUIT, "SIGQUIT", false, 2, afterInit},
      {smallExpress, expressInstall, SIGUSR1, "SIGUSR1", false, 2, afterInit},
      {smallExpress, expressInstall, SIGUSR2, "SIGUSR2", false, 2, afterInit},
      {smallExpress, expressInstall, SIGALRM, "SIGALRM", false, 2, afterInit},
      {smallExpress, expressInstall, SIGRTMIN, "SIGRTMIN", false, 2, afterInit},
      {smallExpress, expressInstall, SIGTERM, "SIGTERM", true, 2, afterInit},
      {smallExpress, expressInstall, SIGINT, "SIGINT", true, 2, afterInit},
      {smallExpress, expressInstall, SIGHUP, "SIGHUP", true, 2, afterInit},
      // (Kind b, whose two lanes both run a command then: lanes_test.cpp.)
      {"c\nshop\n", reactNativeLine, SIGHUP, "SIGHUP", true, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.toGroup ? " to the group" : " to the tool") + " during " + c.sleepingCommand);
    freshScratch();
    Started started = startGeruest(scratch, c.input, sleepingAt(c.sleepingCommand));
    Sleeper sleeper = sleeperIn(waitForText(marker, "started "));
    EXPECT_EQ(sleeper.parent, started.pid);
    // The child shares the tool's group, so that it shares its terminal.
    EXPECT_EQ(::getpgid(sleeper.standin), started.pid);

    ::kill(c.toGroup ? -started.pid : started.pid, c.signal);
    RunResult result = finishGeruest(started);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_FALSE(result.coreDumped);
    const std::string tail = "standin: " + c.sleepingCommand + "\n" + interruptedLine(c.name);
    EXPECT_TRUE(result.out.ends_with(tail)) << result.out;  // no failure line, nothing after it
    EXPECT_EQ(result.err, "");
    // Sent to the tool alone, the child gets it from the tool once; sent to
    // the group, from the sender, and once more from the tool, which cannot
    // tell that from a signal to it alone.
    const std::size_t got = timesGot(readFile(marker), c.name);
    if (c.toGroup) {
      EXPECT_GE(got, 1u) << readFile(marker);
    } else {
      EXPECT_EQ(got, 1u) << readFile(marker);
    }
    EXPECT_TRUE(processEnds(sleeper.standin, 0)) << "the stand-in was not waited for";
    EXPECT_TRUE(processEnds(sleeper.grandchild, 10)) << "the stand-in's own child was left running";
    EXPECT_EQ(recordedCommands(scratch).size(), c.commandsRun);
    EXPECT_EQ(tree(scratch.work), c.entries);
  }
}

TEST_F(Signals, WhatAChildLeftRunningEndsWithTheToolByTheSameSignal) {
  // The stand-in leaves a daemon behind (re-parented, in a session of its
  // own: neither the stand-in nor the group reaches it), then sleeps until
  // it is stopped.
  struct Case {
    int signal;
    std::string name;
    bool toGroup;
    bool orphanIgnores;  // the stop signals: only SIGKILL ends it
  };
  const Case cases[] = {
      {SIGTERM, "SIGTERM", false, false},
      {SIGHUP, "SIGHUP", true, false},
      {SIGTERM, "SIGTERM", false, true},
      {SIGTERM, "SIGTERM", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.toGroup ? " to the group" : " to the tool") +
                 (c.orphanIgnores ? ", the orphan ignoring it" : ""));
    freshScratch();
    RunOptions options = sleepingAt(expressInstall);
    options.env.push_back("STANDIN_ORPHAN_MATCH=" + expressInstall);
    if (c.orphanIgnores) options.env.push_back("STANDIN_ORPHAN_IGNORE=1");
    Started started = startGeruest(scratch, smallExpress, options);
    waitForText(marker, "started ");
    const pid_t orphan = orphanIn(readFile(marker));
    ASSERT_GT(orphan, 0);

    ::kill(c.toGroup ? -started.pid : started.pid, c.signal);
    RunResult result = finishGeruest(started);
    // Nothing the run started is left once the tool has ended.
    EXPECT_TRUE(processEnds(orphan, 0)) << "the orphan outlived the tool";
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.err, "");
    const std::string tail = (c.orphanIgnores ? killedAfterGraceLine("SIGTERM") : "") + interruptedLine(c.name);
    EXPECT_TRUE(result.out.ends_with("standin: " + expressInstall + "\n" + tail)) << result.out;
    if (!c.orphanIgnores) {
      EXPECT_NE(readFile(marker).find("orphan got " + c.name + "\n"), std::string::npos) << readFile(marker);
    }
    if (!processEnds(orphan, 0)) ::kill(orphan, SIGKILL);
  }
}

TEST_F(Signals, WhatACommandLeftRunningIsEndedWithALineAndTheRunGoesOn) {
  struct Case {
    bool orphanIgnores;
    std::string lines;  // after the command's own line
  };
  const std::string note =
      "Hinweis: npm hat beim Ende noch laufende Prozesse hinterlassen; sie werden mit SIGTERM beendet.\n";
  const Case cases[] = {{false, note}, {true, note + killedAfterGraceLine("SIGTERM")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orphanIgnores ? "the orphan ignores SIGTERM" : "the orphan ends by SIGTERM");
    freshScratch();
    RunOptions options;
    options.env = {"STANDIN_MARKER=" + marker.string(), "STANDIN_ORPHAN_MATCH=npm init*"};
    if (c.orphanIgnores) options.env.push_back("STANDIN_ORPHAN_IGNORE=1");
    RunResult result = runGeruest(scratch, smallExpress, options);
    const pid_t orphan = orphanIn(readFile(marker));
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(processEnds(orphan, 0)) << "the orphan outlived the tool";
    if (!processEnds(orphan, 0)) ::kill(orphan, SIGKILL);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_NE(result.out.find("standin: npm init -y\n" + c.lines + "standin: " + expressInstall + "\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(readFile(marker).find("orphan got SIGTERM") != std::string::npos, !c.orphanIgnores) << readFile(marker);
  }
}

TEST_F(Signals, StopSignalDuringTheDialogueCreatesNothingAndLeavesTheLineClean) {
  HeldPort held;
  struct Case {
    std::string input;  // the pipe stays open after it: the next answer never comes
    std::string waitingAt;
    int signal;
    std::string name;
  };
  const Case cases[] = {
      {"", menu, SIGINT, "SIGINT"},
      {"a\n", menu + namePrompt, SIGTERM, "SIGTERM"},
      {"b\nshop\nexpress\n", menu + namePrompt + serverPrompt + portPrompt("Backend", 8800), SIGHUP, "SIGHUP"},
      {"a\nshop\nexpress\n" + std::to_string(held.port) + "\n",
       smallDialogue() + "Port " + std::to_string(held.port) + " ist bereits belegt.\n" + continuePrompt, SIGINT,
       "SIGINT"},
      {"a\n", menu + namePrompt, SIGQUIT, "SIGQUIT"},
      {"", menu, SIGUSR1, "SIGUSR1"},
      {"c\n", menu + namePrompt, SIGALRM, "SIGALRM"},
      {"", menu, SIGPWR, "SIGPWR"},
      {"", menu, SIGRTMIN + 3, "SIGRTMIN+3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " after " + c.input);
    freshScratch();
    RunOptions options;
    options.inputStaysOpen = true;
    // SIGQUIT's default would leave a core file of the tool in the project.
    options.wrapper = {"/usr/bin/prlimit", "--core=unlimited:unlimited"};
    Started started = startGeruest(scratch, c.input, options);
    waitForText(started.outFile, c.waitingAt);

    ::kill(started.pid, c.signal);
    RunResult result = finishGeruest(started);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_FALSE(result.coreDumped);
    EXPECT_EQ(result.out, c.waitingAt + "\nDer Lauf wurde durch " + c.name + " unterbrochen. Es wurde nichts erstellt.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(scratch.work));
    EXPECT_TRUE(recordedCommands(scratch).empty());
  }
}

TEST_F(Signals, ChildrenStartWithTheSignalStateTheToolWasStartedWith) {
  struct Case {
    std::string label;
    std::vector<std::string> wrapper;  // sets up the start, then runs the tool in its own place
    std::vector<int> stopSignalsIgnored;
    SignalSet childIgnores;  // of the stop signals, PIPE and XFSZ
    SignalSet childBlocks;   // of the stop signals, CHLD and USR2
  };
  const Case cases[] = {
      {"plain start", {}, {}, 0, 0},
      // A background job of a shell without job control.
      {"SIGINT ignored, SIGUSR2 blocked", {"/usr/bin/env", "--ignore-signal=INT", "--block-signal=USR2"}, {SIGINT},
       bit(SIGINT), bit(SIGUSR2)},
      // As under nohup, and under a caller that ignores SIGPIPE and SIGXFSZ.
      {"SIGHUP, SIGPIPE and SIGXFSZ ignored", {"/usr/bin/env", "--ignore-signal=HUP,PIPE,XFSZ"}, {SIGHUP},
       bit(SIGHUP) | bit(SIGPIPE) | bit(SIGXFSZ), 0},
  };
  // Every signal whose default ends the process, but for the faults of a
  // program and the CPU limit; SIGKILL and SIGSTOP cannot be caught.
  SignalSet stopSignals = bit(SIGHUP) | bit(SIGINT) | bit(SIGQUIT) | bit(SIGTERM) | bit(SIGUSR1) | bit(SIGUSR2) |
                          bit(SIGALRM) | bit(SIGVTALRM) | bit(SIGPROF) | bit(SIGPOLL) | bit(SIGPWR) | bit(SIGSTKFLT);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) stopSignals |= bit(signal);
  // (SIGSEGV, SIGBUS and SIGFPE are not looked at: the sanitizers' runtime
  // catches those itself.)
  const SignalSet leftAlone = bit(SIGILL) | bit(SIGABRT) | bit(SIGTRAP) | bit(SIGSYS) | bit(SIGXCPU) | bit(SIGTSTP) |
                              bit(SIGTTIN) | bit(SIGTTOU);
  const SignalSet ignoredByTheTool = bit(SIGPIPE) | bit(SIGXFSZ);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    freshScratch();
    RunOptions options = sleepingAt("npm init*");
    options.wrapper = c.wrapper;
    Started started = startGeruest(scratch, smallExpress, options);
    waitForText(marker, "started ");

    SignalSet ignoredAtStart = 0;
    for (int signal : c.stopSignalsIgnored) ignoredAtStart |= bit(signal);
    // The tool catches exactly the stop signals that were neither ignored
    // nor blocked, and ignores SIGPIPE and SIGXFSZ.
    EXPECT_EQ(procSignals(started.pid, "SigCgt") & (stopSignals | leftAlone),
              stopSignals & ~ignoredAtStart & ~c.childBlocks);  // one blocked at start is not caught either
    EXPECT_EQ(procSignals(started.pid, "SigIgn") & (stopSignals | ignoredByTheTool), ignoredAtStart | ignoredByTheTool);

    ChildSignals child = childSignalsIn(readFile(marker));
    EXPECT_EQ(child.ignored & (stopSignals | ignoredByTheTool), c.childIgnores);
    EXPECT_EQ(child.blocked & (stopSignals | bit(SIGCHLD) | bit(SIGUSR2)), c.childBlocks);

    // An ignored stop signal does nothing; the first one caught ends the run.
    for (int signal : c.stopSignalsIgnored) ::kill(started.pid, signal);
    ::kill(started.pid, SIGTERM);
    RunResult result = finishGeruest(started);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_TRUE(result.out.ends_with(interruptedLine("SIGTERM"))) << result.out;
  }
}

TEST_F(Signals, StartedWithSigchldIgnoredStillLearnsHowEachCommandEnded) {
  // With SIGCHLD ignored the system would reap the children before the tool
  // could ask how they ended.
  RunOptions options;
  options.wrapper = {"/usr/bin/env", "--ignore-signal=CHLD"};
  options.env = {"STANDIN_FAIL_MATCH=npm install --prefix backend express*", "STANDIN_FAIL_STATUS=3"};
  RunResult result = runGeruest(scratch, smallExpress, options);
  EXPECT_EQ(result.out, smallDialogue() + smallStart +
                            "standin: npm init -y\n"
                            "standin: " + expressInstall + "\n"
                            "Fehler beim Ausführen des Befehls npm: exit status 3\n"
                            "standin: " + expressDevTools + "\n"
                            "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n");
  EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(Signals, LostStandardOutputLetsTheRunCompleteAndEndsWithStatusOne) {
  struct Case {
    Output output;
    std::string reason;
  };
  const Case cases[] = {{Output::ClosedPipe, "broken pipe"}, {Output::Full, "no space left on device"}};
  const std::string lostLine = "geruest: Ausgaben gingen verloren: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    freshScratch();
    RunOptions options;
    options.output = c.output;
    RunResult result = runGeruest(scratch, smallExpress, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    // The stand-ins may complain about their own lost output before it.
    EXPECT_TRUE(result.err.ends_with(lostLine + c.reason + "\n")) << result.err;
    EXPECT_EQ(result.err.find(lostLine), result.err.rfind(lostLine)) << result.err;
    EXPECT_EQ(recordedCommands(scratch).size(), 3u);
    for (const char* file : {"backend/package.json", "backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",
                             "docker-compose.yml", ".vscode/tasks.json", ".vscode/launch.json", ".gitignore",
                             ".dockerignore"}) {
      EXPECT_TRUE(fs::is_regular_file(scratch.work / file)) << file;
    }
  }
}

TEST_F(Signals, AChildStoppedByJobControlStopsTheToolAndIsContinuedWithIt) {
  RunOptions options;
  options.env = {"STANDIN_MARKER=" + marker.string(), "STANDIN_STOP_MATCH=npm init*"};
  Started started = startGeruest(scratch, smallExpress, options);
  // As a shell's job: the tool stops too, so that the shell can see it.
  EXPECT_TRUE(processReaches(started.pid, 'T', 10));
  // Continued alone (a kill -CONT of its pid), it continues the child.
  ::kill(started.pid, SIGCONT);
  RunResult result = finishGeruest(started);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(readFile(marker).find("continued\n"), std::string::npos);
  EXPECT_EQ(recordedCommands(scratch).size(), 3u);
}

TEST_F(Signals, StopSignalEndsTheToolWithinASecondWhileItsOutputIsBlocked) {
  // The reader of standard output sleeps: every write of the tool waits.
  struct Case {
    std::string label;
    std::vector<std::string> args;
    int signal;
  };
  const Case cases[] = {
      {"at the first prompt", {}, SIGINT},
      {"at the first line of the run", {"-k", "a", "--name", "shop", "-s", "express", "-y"}, SIGTERM},
      {"at the first line of a dry run", {"-n", "-k", "c", "--name", "shop"}, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    freshScratch();
    RunOptions options;
    options.args = c.args;
    options.output = Output::Blocked;
    options.inputStaysOpen = true;
    Started started = startGeruest(scratch, "", options);
    EXPECT_TRUE(test_support::waitsInSystemCall(started.pid, SYS_ppoll, 10));  // for room to write
    ::kill(started.pid, c.signal);
    EXPECT_TRUE(processEnds(started.pid, 1.0));
    RunResult result = finishGeruest(started);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_TRUE(recordedCommands(scratch).empty());
    EXPECT_TRUE(fs::is_empty(scratch.work));
  }
}

}  // namespace
