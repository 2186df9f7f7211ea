// The Node.js check after the dialogue: a stand-in node on PATH reports a
// version; at a terminal an unfitting one is a warning and a question, with
// --yes a warning, in a pipe without --yes nothing at all.

#include <gtest/gtest.h>

#include "harness.h"
#include "terminal.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

class NodeCheck : public InScratch {
 protected:
  RunOptions withNode(const std::string& version, Lines args) {
    RunOptions options;
    options.env = {"NODE_STANDIN_VERSION=" + version, "NODE_STANDIN_LOG=" + nodeLog().string()};
    options.args = std::move(args);
    return options;
  }
  fs::path nodeLog() const { return scratch.root / "node.log"; }
  // A missing log counts as no run, so a test can expect an empty list without preparing the file.
  Lines nodeRuns() const {
    if (!fs::exists(nodeLog())) return {};
    return linesOf(readFile(nodeLog()));
  }
  // The log lies outside the work directory and needs its own removal, or the previous case's
  // entry could count for the next. Removing a log that doesn't exist is no error, so the first
  // case may call this too.
  void clear() {
    emptyWork(scratch);
    fs::remove(nodeLog());
  }
};

// The name and server are given, so the port is the only question left before the node check.
const Lines smallExpress = {"-k", "a", "--name", "shop", "-s", "express"};
const std::string question = "Möchtest du trotzdem fortfahren? (j/n, Enter für n): ";
const std::string tooOld =
    "Warnung: Dieses Projekt braucht Node.js >=22.18.0; gefunden wurde Node.js 18.20.4.\n";

// Takes its list by value, so the shared constant smallExpress stays unchanged.
Lines withYes(Lines args) {
  args.push_back("--yes");
  return args;
}

TEST_F(NodeCheck, AtATerminalAnUnfittingNodeIsAWarningAndAQuestionWhoseDefaultIsNo) {
  struct Case {
    std::string answers;  // after the port's Enter
    std::string asked;    // what follows the warning
    bool goesOn;
  };
  const std::string invalid = "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n";
  const std::string cancelled = "Abgebrochen. Es wurde nichts erstellt.\n";
  // Blanks and case don't matter, and "y" counts as yes, but the full word "ja" is rejected. Each
  // rejected answer brings the question again, so "vielleicht", "ja", "j" shows it three times.
  // Input that ends without an answer gets its own message instead of the cancel line.
  const Case cases[] = {
      {"n\n", question + cancelled, false},
      {"\n", question + cancelled, false},
      {"j\n", question, true},
      {" J \n", question, true},
      {"y\n", question, true},
      {"vielleicht\nja\nj\n", question + invalid + question + invalid + question, true},
      {"", question + "\nDie Eingabe ist zu Ende. Es wurde nichts erstellt.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answers: " + c.answers);
    clear();
    RunResult run = runOnTerminal(scratch, "\n" + c.answers, withNode("v18.20.4", smallExpress));
    const std::string expected = portPrompt("Backend", 8800) + tooOld + c.asked;
    EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
    // Node is asked once, however often the question is repeated.
    EXPECT_EQ(nodeRuns(), Lines{"node --version"});
    if (c.goesOn) {
      EXPECT_EQ(run.exitStatus, 0) << run.out;
      EXPECT_EQ(run.out.substr(expected.size(), smallStart.size()), smallStart);
      EXPECT_EQ(recordedCommands(scratch).size(), 3u);
    } else {
      // A run that stops must print nothing beyond the expected text, while one that goes on is
      // compared only up to its start line.
      EXPECT_EQ(run.out, expected);
      EXPECT_EQ(run.exitStatus, 1);
      // The version probe isn't among the recorded commands: the node log has an entry here, yet
      // this list is empty.
      EXPECT_TRUE(recordedCommands(scratch).empty());
      EXPECT_TRUE(fs::is_empty(scratch.work));
    }
  }
}

TEST_F(NodeCheck, WithYesTheWarningStandsBeforeTheFirstCommandAndTheRunGoesOn) {
  struct Case {
    Lines args;
    std::string version;
    std::string needed;  // empty: the version fits, no warning
    std::string start;
  };
  const std::string medium = "Initialisiere ein mittleres Projekt...\n";
  const std::string reactNative = "Initialisiere ein neues React Native Projekt...\n";
  // The versions sit around the range limits: 22.17.1 is just too old and 22.18.0 just fits. For
  // kind c, 23.1.0 is newer than the lowest accepted version but still unfit, because ^22.13.0
  // ends before 23 and the next range begins at 24.3.0.
  const Case cases[] = {
      // the backend's linter takes the most of every web kind's parts
      {smallExpress, "v18.20.4", ">=22.18.0", smallStart},
      {smallExpress, "v20.20.2", ">=22.18.0", smallStart},
      {smallExpress, "v22.17.1", ">=22.18.0", smallStart},
      {smallExpress, "v22.18.0", "", smallStart},
      {{"-k", "a", "--name", "shop", "-s", "fastify"}, "v20.20.2", ">=22.18.0", smallStart},
      {{"-k", "a", "--name", "shop", "-s", "fastify"}, "v24.0.0", "", smallStart},
      {{"-k", "b", "--name", "shop", "-s", "express"}, "v20.20.2", ">=22.18.0", medium},
      {{"-k", "b", "--name", "shop", "-s", "fastify", "--frontend", "vite"}, "v22.11.0", ">=22.18.0", medium},
      {{"-k", "b", "--name", "shop", "-s", "express", "--frontend", "vite"}, "v23.0.0", "", medium},
      {{"-k", "c", "--name", "shop"}, "v20.20.2", "^22.13.0 || ^24.3.0 || >=26.0.0", reactNative},
      {{"-k", "c", "--name", "shop"}, "v23.1.0", "^22.13.0 || ^24.3.0 || >=26.0.0", reactNative},
      {{"-k", "c", "--name", "shop"}, "v24.3.0", "", reactNative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + " for " + c.args[1] + " " + c.args.back());
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(terminal ? "at a terminal" : "piped");
      clear();
      const RunOptions options = withNode(c.version, withYes(c.args));
      RunResult run = terminal ? runOnTerminal(scratch, "", options) : runGeruest(scratch, "", options);
      // The warning shows the version without its leading "v": "v20.20.2" becomes "20.20.2". For a
      // fitting version the text is empty, so the start line must then come first.
      const std::string warning =
          c.needed.empty() ? "" : "Warnung: Dieses Projekt braucht Node.js " + c.needed + "; gefunden wurde Node.js " +
                                      c.version.substr(1) + ".\n";
      EXPECT_EQ(withoutDefaultPortWarnings(run.out).substr(0, warning.size() + c.start.size()), warning + c.start);
      // With --yes the question stays away even at a terminal.
      EXPECT_EQ(run.out.find(question), std::string::npos);
      EXPECT_EQ(run.exitStatus, 0) << run.out;
      EXPECT_EQ(nodeRuns(), Lines{"node --version"});
    }
  }
}

TEST_F(NodeCheck, PipedWithoutYesNodeIsNotAskedAndTheOutputIsAsBefore) {
  RunResult run = runGeruest(scratch, "\n", withNode("v18.20.4", smallExpress));
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with(portPrompt("Backend", 8800) + smallStart)) << run.out;
  EXPECT_EQ(run.out.find("Node.js"), std::string::npos);
  // No log means node wasn't even started, which is more than the absent warning alone would show.
  EXPECT_TRUE(nodeRuns().empty());
}

TEST_F(NodeCheck, NoNodeOrNoVersionInItsAnswerLetsTheRunGoOnAsBefore) {
  struct Case {
    std::string what;
    Lines env;
    bool onPath;
  };
  // A failing exit status makes the answer worthless even though it holds a version that would
  // otherwise bring a warning.
  const Case cases[] = {
      {"fails", {"NODE_STANDIN_VERSION=v18.20.4", "NODE_STANDIN_STATUS=1"}, true},
      {"no version", {"NODE_STANDIN_VERSION=Welcome to Node.js"}, true},
      {"nothing", {"NODE_STANDIN_VERSION="}, true},
      // last: the PATH without node removes the stand-in, and the real node
      // would answer the cases after it
      {"not on PATH", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    RunOptions options;
    options.env = c.env;
    options.args = withYes(smallExpress);
    if (!c.onPath) options.path = pathWithout(scratch, {"node"});
    RunResult run = runOnTerminal(scratch, "", options);
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(withoutDefaultPortWarnings(run.out).starts_with(smallStart)) << run.out;
    EXPECT_EQ(run.out.find("Node.js"), std::string::npos) << run.out;
  }
}

TEST_F(NodeCheck, ANodeThatDoesNotAnswerIsEndedWithALineAndTheRunGoesOnAsWithoutNode) {
  // One that hangs, and one that leaves a process holding its output and
  // then stops itself: neither holds the run for more than the time limit.
  const std::string cases[] = {"exec sleep 60", "sleep 60 &\necho v24.11.1\nkill -STOP $$"};
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    clear();
    writeExecutable(scratch.bin / "node", "#!/bin/sh\n" + body + "\n");
    RunResult run = runGeruest(scratch, "", withNode("", withYes(smallExpress)));
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(withoutDefaultPortWarnings(run.out)
                    .starts_with("„node --version“ hat nicht binnen 5 s geantwortet und wurde beendet.\n" + smallStart))
        << run.out;
    EXPECT_EQ(run.out.find("Node.js"), std::string::npos) << run.out;
  }
}

TEST_F(NodeCheck, TheDryRunShowsTheSameWarningAndSaysThatARealRunWouldAsk) {
  const std::string probe = "Probelauf: nichts wird angelegt, geschrieben oder ausgeführt. Geplant sind:\n";
  // The one newline answers the port; the dry run needs no answer about node because it only says
  // that a real run would ask.
  RunResult asked = runOnTerminal(scratch, "\n", withNode("v18.20.4", {"-n", "-k", "a", "--name", "shop", "-s", "express"}));
  EXPECT_EQ(asked.exitStatus, 0) << asked.out;
  EXPECT_TRUE(asked.out.starts_with(portPrompt("Backend", 8800) + tooOld +
                                    "Ein echter Lauf fragt hier, ob er trotzdem fortfahren soll.\n" + probe))
      << asked.out;
  EXPECT_EQ(asked.out.find(question), std::string::npos);

  // From here on this variable hides the function withYes, so -y stands in the argument list
  // itself.
  RunResult withYes = runGeruest(scratch, "", withNode("v18.20.4", {"-n", "-y", "-k", "a", "--name", "shop", "-s", "express"}));
  EXPECT_TRUE(withoutDefaultPortWarnings(withYes.out).starts_with(tooOld + probe)) << withYes.out;
  // Nothing is cleared between the two dry runs, so these checks cover both.
  EXPECT_TRUE(fs::is_empty(scratch.work));
  EXPECT_TRUE(recordedCommands(scratch).empty());
}

}  // namespace
