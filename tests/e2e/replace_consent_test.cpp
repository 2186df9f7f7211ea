// The user's own project files: replaced only with consent (a question at a
// terminal, --overwrite, or named line by line when the answers are piped),
// never rewritten when they would not change, and the dry run says which
// way the run would go.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "harness.h"
#include "terminal.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const Lines smallArgs = {"-k", "a", "--name", "shop", "-s", "express", "--backend-port", "8800"};
// The two files the user changed, in the order the run writes them.
const std::string listed =
    "Diese Dateien gibt es schon, mit anderem Inhalt:\n"
    "  Dockerfile\n"
    "  docker-compose.yml\n";
const std::string question = "Diese Dateien werden ersetzt. Fortfahren? (j/n): ";
const std::string named = "Ersetzt: Dockerfile\nErsetzt: docker-compose.yml\n";
const std::string refused =
    "Mit --yes ersetzt geruest vorhandene Dateien nur zusammen mit --overwrite; es wird nichts ausgeführt.\n";

const auto dayAgo = [] { return fs::file_time_type::clock::now() - std::chrono::hours(24); };

class ReplaceConsent : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // For each case of a table.
  void fresh() {
    if (!scratch.root.empty()) removeScratch(scratch);
    scratch = makeScratch();
    // A project as geruest made it, then two files changed by the user, and
    // everything back-dated so that a rewrite would show.
    RunOptions first;
    first.args = smallArgs;
    first.args.push_back("--yes");
    RunResult made = runGeruest(scratch, "", first);
    ASSERT_EQ(made.exitStatus, 0);
    // The commands and the end as the run goes on: what this one printed.
    made.out = withoutDefaultPortWarnings(made.out);
    ASSERT_TRUE(made.out.starts_with(smallStart)) << made.out;
    theRun = made.out.substr(smallStart.size());
    generatedDockerfile = readFile(at("Dockerfile"));
    generatedCompose = readFile(at("docker-compose.yml"));
    writeFile(at("Dockerfile"), "FROM my-own-image\n");
    writeFile(at("docker-compose.yml"), "services: {}\n");
    for (const std::string& file : projectFiles) fs::last_write_time(at(file), old);
    writeFile(scratch.log, "");
    before = snapshot(scratch.work);
  }
  void TearDown() override { removeScratch(scratch); }
  fs::path at(const std::string& relative) const { return scratch.work / relative; }

  // At a terminal (standard input, output and error on it), the input
  // typed there, then the end of input; otherwise the answers piped.
  RunResult run(const Lines& extra, const std::string& input, bool terminal) {
    RunOptions options;
    options.args = smallArgs;
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    RunResult result = terminal ? runOnTerminal(scratch, input, options) : runGeruest(scratch, input, options);
    result.out = withoutDefaultPortWarnings(result.out);
    return result;
  }

  void expectNothingChanged() {
    EXPECT_EQ(snapshot(scratch.work), before);
    EXPECT_TRUE(recordedCommands(scratch).empty());
    for (const std::string& file : projectFiles) EXPECT_EQ(fs::last_write_time(at(file)), old) << file;
  }
  void expectReplacedAndTheRestUntouched() {
    EXPECT_EQ(readFile(at("Dockerfile")), generatedDockerfile);
    EXPECT_EQ(readFile(at("docker-compose.yml")), generatedCompose);
    // Those that held what the run writes were not written at all.
    for (const std::string file : {"backend/tsconfig.json", "backend/src/index.ts"}) {
      EXPECT_EQ(fs::last_write_time(at(file)), old) << file;
    }
    EXPECT_NE(fs::last_write_time(at("Dockerfile")), old);
  }

  const Lines projectFiles = {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile", "docker-compose.yml"};
  const fs::file_time_type old = dayAgo();
  Scratch scratch;
  std::string theRun;
  std::string generatedDockerfile, generatedCompose;
  std::map<std::string, std::string> before;
};

// What a run at a terminal shows once it goes on: a step line before each
// command, and the success line with the run's time.
void expectTheRunAtATerminal(const std::string& shown) {
  for (const std::string line : {"[1/3] Backend: npm init -y\nstandin: npm init -y\n", "\n[3/3] Backend: ",
                                 "\nKleines Webprojekt erfolgreich initialisiert. Dauer: "}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
}

TEST_F(ReplaceConsent, AtATerminalTheListIsShownAndOnlyJGoesOn) {
  struct Case {
    std::string what, typed;  // the end of input follows
    std::string after;        // the output after the first question: up to the first command, or all
    int exitStatus;
  };
  const Case cases[] = {
      {"j", "j\n", "", 0},
      {"y, upper-case, among blanks", " Y \n", "", 0},
      {"a word, then j", "ja\nj\n", "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n" + question, 0},
      {"n", "n\n", "Abgebrochen. Es wurde nichts verändert.\n", 1},
      {"Enter", "\n", "Abgebrochen. Es wurde nichts verändert.\n", 1},
      {"end of input", "", "\nDie Eingabe ist zu Ende. Es wurde nichts erstellt.\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    RunResult result = run({}, c.typed, true);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    if (c.exitStatus == 0) {
      EXPECT_TRUE(result.out.starts_with(smallStart + listed + question + c.after + "[1/3] ")) << result.out;
      expectTheRunAtATerminal(result.out);
      expectReplacedAndTheRestUntouched();
    } else {
      EXPECT_EQ(result.out, smallStart + listed + question + c.after);
      expectNothingChanged();
    }
  }
}

TEST_F(ReplaceConsent, AStopSignalAtTheQuestionEndsTheRunByItWithNothingChanged) {
  RunOptions options;
  options.args = smallArgs;
  Terminal terminal = startInTerminal(scratch, options);
  waitForShown(terminal, question);
  ::kill(terminal.pid, SIGINT);
  RunResult result = finishInTerminal(terminal);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(withoutDefaultPortWarnings(result.out),
            smallStart + listed + question + "\nDer Lauf wurde durch SIGINT unterbrochen. Es wurde nichts erstellt.\n");
  expectNothingChanged();
}

TEST_F(ReplaceConsent, WithoutAQuestionTheFilesAreNamedBeforeTheFirstCommandOrRefusedUnderYes) {
  struct Case {
    std::string what;
    Lines extra;
    bool terminal;
    std::string out;
    int exitStatus;
  };
  // At a terminal the step lines follow the named files.
  const Case cases[] = {
      {"--overwrite at a terminal", {"--overwrite"}, true, smallStart + named + "[1/3] ", 0},
      {"answers piped", {}, false, smallStart + named + theRun, 0},
      {"--yes --overwrite", {"--yes", "--overwrite"}, false, smallStart + named + theRun, 0},
      {"--yes at a terminal", {"--yes"}, true, smallStart + listed + refused, 1},
      {"--yes piped", {"--yes"}, false, smallStart + listed + refused, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    RunResult result = run(c.extra, "", c.terminal);
    if (c.terminal && c.exitStatus == 0) {
      EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
      expectTheRunAtATerminal(result.out);
    } else {
      EXPECT_EQ(result.out, c.out);
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    if (c.exitStatus == 0) {
      expectReplacedAndTheRestUntouched();
    } else {
      expectNothingChanged();
    }
  }
}

TEST_F(ReplaceConsent, FilesThatWouldNotChangeAreNeitherAskedAboutNorWritten) {
  // All four as the run writes them again.
  ASSERT_EQ(run({"--yes", "--overwrite"}, "", false).exitStatus, 0);
  for (const std::string& file : projectFiles) fs::last_write_time(at(file), old);
  writeFile(scratch.log, "");

  RunResult result = run({}, "", true);  // at a terminal, yet nothing to ask
  EXPECT_TRUE(result.out.starts_with(smallStart + "[1/3] ")) << result.out;
  expectTheRunAtATerminal(result.out);
  EXPECT_EQ(result.exitStatus, 0);
  for (const std::string& file : projectFiles) EXPECT_EQ(fs::last_write_time(at(file)), old) << file;
  EXPECT_EQ(recordedCommands(scratch).size(), 3u);
}

TEST_F(ReplaceConsent, TheDryRunMarksEachFileAndSaysWhatTheRunWouldDo) {
  struct Case {
    std::string what;
    Lines extra;
    bool terminal;
    std::string footer;
    int exitStatus;
  };
  const Case cases[] = {
      {"at a terminal", {}, true,
       "Vor dem ersten Schritt fragt der Lauf, ob die als „ersetzt“ genannten Dateien ersetzt werden sollen.\n", 0},
      {"piped", {}, false,
       "Die als „ersetzt“ genannten Dateien ersetzt der Lauf ohne Rückfrage (die Antworten kommen nicht aus einem "
       "Terminal) und nennt jede mit „Ersetzt: …“.\n",
       0},
      {"--overwrite", {"--overwrite"}, true,
       "Die als „ersetzt“ genannten Dateien ersetzt der Lauf ohne Rückfrage (--overwrite).\n", 0},
      {"--yes", {"--yes"}, false, refused, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines extra = c.extra;
    extra.push_back("--dry-run");
    RunResult dry = run(extra, "", c.terminal);
    EXPECT_EQ(dry.exitStatus, c.exitStatus);
    for (const std::string line : {"  Datei bleibt: backend/tsconfig.json\n", "  Datei bleibt: backend/src/index.ts\n",
                                   "  Datei ersetzt: Dockerfile\n", "  Datei ersetzt: docker-compose.yml\n",
                                   "  Datei bleibt: .gitignore\n"}) {
      EXPECT_NE(dry.out.find(line), std::string::npos) << line << dry.out;
    }
    EXPECT_TRUE(dry.out.ends_with(c.footer)) << dry.out;
    expectNothingChanged();
  }
}

}  // namespace
