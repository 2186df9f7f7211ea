// The tool's language: where the environment selects English (and the
// locale exists), every line the tool prints is English, the stand-ins'
// own lines aside; with a German locale, the C locale or none at all it says
// exactly what it always said.

#include <gtest/gtest.h>

#include <csignal>
#include <locale.h>
#include <regex>
#include <sstream>

#include "harness.h"
#include "terminal.h"
#include "test_support.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Starts geruest with a chosen locale, feeds it the answers a user would type and checks its
// output, its exit status and, where it matters, the files. inEnglish() builds the options for the
// English runs, and the fixture supplies a scratch directory that fresh() replaces where a test
// needs a clean start. English is held in two ways: by exact expected texts, and by a search for
// German in what toolLines() leaves of an output. The last two tests vary the locale itself, first
// to see which settings select English, then to compare German and missing locales with C.
const std::string englishLocale = "LANG=en_US.UTF-8";

// Asks the C library for the locale's message category; newlocale gives null if that locale is not
// installed. The handle is freed at once, since the answer is all that is wanted and the process's
// own locale stays as it was.
bool localeExists(const char* name) {
  locale_t locale = ::newlocale(LC_MESSAGES_MASK, name, nullptr);
  if (!locale) return false;
  ::freelocale(locale);
  return true;
}

class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    // glibc reads a language's messages only where its locale exists.
    for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8"}) {
      // A fatal failure in SetUp keeps the test body from running, so a missing locale is reported
      // as such and not as a long list of texts in the wrong language.
      ASSERT_TRUE(localeExists(name)) << "the locale " << name << " is missing (scripts/test.sh generates it)";
    }
    scratch = makeScratch();
  }
  void TearDown() override { removeScratch(scratch); }
  // Gives the next run a new scratch directory, so that nothing the last run left in the old one
  // can affect it. Paths built from scratch before this call have to be built again.
  void fresh() {
    removeScratch(scratch);
    scratch = makeScratch();
  }
  fs::path at(const std::string& relative) const { return scratch.work / relative; }
  Scratch scratch;
};

RunOptions inEnglish(Lines args = {}, Lines env = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.env = {englishLocale};
  options.env.insert(options.env.end(), env.begin(), env.end());
  return options;
}

// The lines the tool printed, without those of the stand-ins.
std::string toolLines(const std::string& out) {
  std::istringstream in(out);
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    // A line such as "standin: npm init -y" is dropped by its prefix. A kept line gets its newline
    // back, also a last one that had none, such as a prompt.
    if (!line.starts_with("standin")) lines += line + "\n";
  }
  return lines;
}

// The block after "Next steps:": each line's label.
Lines nextStepLabels(const std::string& out) {
  // The newline in front makes the heading count only at the start of a line. Without the heading
  // the list is empty, which the failure tests use to show that no next steps were printed.
  const std::size_t at = out.find("\nNext steps:\n");
  if (at == std::string::npos) return {};
  std::istringstream in(out.substr(at + std::string("\nNext steps:\n").size()));
  Lines labels;
  // The label group cannot hold a colon, so it ends at the first one: the browser line gives "Open
  // in a browser" though the address after it has colons of its own.
  const std::regex step("^  ([^:]+): +\\S.*$");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, step)) break;
    // match refers into line; the label is copied out here, before the next getline overwrites it.
    labels.push_back(match[1]);
  }
  return labels;
}

// The prompts end without a newline, and piped answers are not echoed, so in the output one prompt
// follows directly on the other. That is why the tests can join these constants as they are.
const std::string englishMenu =
    "Main menu:\n"
    "a) Create a small web project without nginx (a backend with a web server for static content)\n"
    "b) Create a medium project with a React frontend as a PWA and nginx as a proxy\n"
    "c) Create a new React Native project\n"
    "Choose an option (a/b/c): ";
const std::string englishName = "Enter the project name (only lower-case letters, digits and hyphens allowed): ";
const std::string englishServer = "Choose the server for the backend (express/fastify): ";
std::string englishPort(const std::string& service, int port) {
  return "Enter the port for " + service + " (press Enter for the default " + std::to_string(port) + "): ";
}

TEST_F(Language, EveryKindRunsInEnglishUpToItsNextSteps) {
  const Lines webLabels = {"Start the backend", "Open in a browser"};
  const Lines mediumLabels = {"Start the backend", "Backend API",   "Start the frontend",
                              "Open in a browser", "Network, once", "Start the containers"};
  struct Case {
    std::string what;
    std::string input;
    Lines args;
    std::string heading;
    std::string success;  // empty: the kind has none
    Lines labels;
  };
  // An empty line accepts a default port: kind a asks for one port and has one empty line, kind b
  // asks for three and has three. Kind c asks for the name alone.
  const Case cases[] = {
      {"a express", "a\nshop\nexpress\n\n", {}, "Creating a small web project...",
       "Small web project created successfully.", webLabels},
      {"a fastify", "a\nshop\nfastify\n\n", {}, "Creating a small web project...",
       "Small web project created successfully.", webLabels},
      {"b cra", "b\nshop\nexpress\n\n\n\n", {}, "Creating a medium project...", "Medium project created successfully.",
       mediumLabels},
      {"b vite", "b\nshop\nfastify\n\n\n\n", {"--frontend", "vite"}, "Creating a medium project...",
       "Medium project created successfully.", mediumLabels},
      {"c", "c\nshop\n", {}, "Creating a new React Native project...", "", {"Start Metro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    RunResult result = runGeruest(scratch, c.input, inEnglish(c.args));
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(englishMenu)) << result.out;
    EXPECT_NE(result.out.find(c.heading + "\n"), std::string::npos) << result.out;
    if (!c.success.empty()) {
      EXPECT_NE(result.out.find("\n" + c.success + "\nNext steps:\n"), std::string::npos) << result.out;
    }
    EXPECT_EQ(nextStepLabels(result.out), c.labels) << result.out;
    EXPECT_EQ(test_support::germanIn(toolLines(result.out)), Lines()) << result.out;
  }
}

TEST_F(Language, TheSmallProjectSaysAllOfItInEnglish) {
  // The whole output once, so that the dialogue's order and the alignment of
  // the next steps are held too.
  RunResult result = runGeruest(scratch, "a\nshop\nexpress\n\n", inEnglish());
  EXPECT_EQ(result.exitStatus, 0);
  // Piped, the run shows neither step counters nor a duration, so the output does not vary with
  // the time taken and can be compared whole.
  EXPECT_EQ(result.out, englishMenu + englishName + englishServer + englishPort("the backend", 8800) +
                            "Creating a small web project...\n"
                            "standin: npm init -y\n"
                            "standin: " + expressInstall + "\n"
                            "standin: " + expressDevTools + "\n"
                            "Small web project created successfully.\n"
                            "Next steps:\n"
                            "  Start the backend: cd backend && npm run dev\n"
                            "  Open in a browser: http://localhost:8800/\n");
}

TEST_F(Language, HelpInEnglishFitsATerminalOfEightyColumns) {
  RunResult result = runGeruest(scratch, "", inEnglish({"--help"}));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.out.starts_with("Usage: geruest [OPTION]... [DIRECTORY]\n")) << result.out;
  for (const std::string heading :
       {"  -k, --kind=KIND  ", "      --name=NAME  ", "  -s, --server=SERVER  ", "      --frontend=FRONTEND  ",
        "      --backend-port=PORT  ", "      --nginx-port=PORT  ", "      --frontend-port=PORT  ", "  -y, --yes  ",
        "      --git  ", "      --overwrite  ", "  -n, --dry-run  ", "  -h, --help  ", "  -V, --version  ",
        "(default 8800)", "(default 80)", "(default 3000)", "cra (default) or vite"}) {
    EXPECT_NE(result.out.find(heading), std::string::npos) << heading;
  }
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) {
    // Counts characters, not bytes: in UTF-8 the bytes after the first of a character have the
    // form 10xxxxxx and are left out. A “ is E2 80 9C, of which E2 alone is counted, so it takes
    // one column.
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(columns, 79) << line;
  }
  EXPECT_EQ(test_support::germanIn(result.out), Lines()) << result.out;
}

TEST_F(Language, UsageErrorsInEnglish) {
  struct Case {
    Lines args;
    std::string line;
  };
  // Some clashes show only when defaults are counted: with --yes and no --backend-port the backend
  // takes 8800, so --nginx-port 8800 is refused though it is the one port on the command line.
  const Case cases[] = {
      {{"--kind=x"}, "invalid value “x” for --kind; allowed: a, b, c, small, medium, react-native"},
      {{"--name"}, "--name needs a value; allowed: lower-case letters, digits and hyphens, at most 63 characters"},
      {{"--backend-port", "0"}, "invalid value “0” for --backend-port; allowed: a port number from 1 to 65535"},
      {{"--bogus"}, "unknown option “--bogus”"},
      {{"--yes=1"}, "--yes takes no value"},
      {{"--n"}, "ambiguous option “--n”; it could be any of --name, --nginx-port, --no-install"},
      {{"--name", "-n"}, "“--name -n”: the value looks like an option; if it is meant, write --name=-n"},
      {{"one", "two"}, "only one DIRECTORY is allowed, “two” is a second one"},
      {{"-k", "c", "--server", "express"},
       "--server=express does not fit kind c; --server applies to kinds a and b only"},
      {{"-k", "a", "--nginx-port", "81"}, "--nginx-port=81 does not fit kind a; --nginx-port applies to kind b only"},
      {{"-y", "-k", "b", "--name", "shop", "-s", "express", "--nginx-port", "8800"},
       "--nginx-port=8800 is already the default port 8800 that --yes takes for the backend; the ports of the backend, "
       "nginx and the frontend must differ"},
      {{"-k", "b", "--backend-port", "81", "--frontend-port", "81"},
       "--frontend-port=81 is already --backend-port=81; the ports of the backend, nginx and the frontend must differ"},
      {{"-y", "-k", "a", "My Shop"},
       "--yes answers no question that has no default; missing: --name, --server: the directory name “My Shop” cannot "
       "be the project name (only lower-case letters, digits and hyphens are allowed, at most 63 characters); "
       "suggestion: --name=my-shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult result = runGeruest(scratch, "", inEnglish(c.args));
    EXPECT_EQ(result.exitStatus, 64);
    // The menu would appear on standard output, so an empty one shows that the arguments are
    // refused before the first question.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "geruest: " + c.line + "\nMore information: geruest --help\n");
  }
  writeFile(at("file"), "");
  RunResult notADirectory = runGeruest(scratch, "", inEnglish({"file/shop"}));
  EXPECT_EQ(notADirectory.err,
            "geruest: “file/shop”: “file” is not a directory; allowed: a directory or a path that does not exist yet\n"
            "More information: geruest --help\n");
}

TEST_F(Language, ADryRunInEnglish) {
  // What it meets: a directory that stays, a file of the user's it would
  // replace and a workspace default that stays.
  fs::create_directories(at("backend/src/static"));
  writeFile(at("Dockerfile"), "FROM my-own-image\n");
  writeFile(at(".gitignore"), "node_modules\n");
  writeFile(scratch.root / ".gitconfig", gitIdentity);  // HOME's: the repository can be made
  // Kind, name and server are given, so the one empty line answers the port question, the only one
  // left; its prompt opens the expected output.
  RunResult result =
      runGeruest(scratch, "\n", inEnglish({"-n", "-k", "a", "--name", "shop", "-s", "express", "--git"}));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string commit = "git commit -q -m 'Project skeleton by geruest'";
  // The plan is held line by line in the order of the steps. Dockerfile and .gitignore both exist
  // with the user's content, yet the first is planned as replaced and the second as kept, as it is
  // one of the workspace defaults. The git commands come last, because they depend on a run
  // without failures.
  EXPECT_EQ(result.out,
            englishPort("the backend", 8800) +
                "Dry run: nothing is created, written or run. Planned steps:\n"
                "  Existing directory: backend/src/static\n"
                "  Command in backend: npm init -y\n"
                "  Command in .: " + expressInstall + "\n"
                "  Command in .: " + expressDevTools + "\n"
                "  Edited file: backend/package.json (scripts dev, build, start, test, lint)\n"
                "  New file: backend/tsconfig.json\n"
                "  New file: backend/eslint.config.mjs\n"
                "  New file: backend/src/index.ts\n"
                "  Replaced file: Dockerfile\n"
                "  New file: docker-compose.yml\n"
                "  New file: backend/src/static/index.html\n"
                "  New file: backend/src/static/style.css\n"
                "  New directory: backend/test\n"
                "  New file: backend/test/index.test.ts\n"
                "  New file: README.md\n"
                "  New file: backend/.env.example\n"
                "  New directory: .vscode\n"
                "  Kept file: .gitignore\n"
                "  New file: .dockerignore\n"
                "  New file: .vscode/tasks.json\n"
                "  New file: .vscode/launch.json\n"
                "  Command in .: git init -q (only after a run without failures, when the project directory lies in "
                "no git work tree and git knows a name and an e-mail address)\n"
                "  Command in .: git add -A\n"
                "  Command in .: " +
                commit +
                "\n"
                "The run replaces the files marked “Replaced file” without a question (the answers do not come from a "
                "terminal) and names each with “Replaced: …”.\n");
  EXPECT_EQ(recordedCommands(scratch), Lines());
}

TEST_F(Language, AtATerminalYIsYesAndTheStepsAndTimeAreEnglish) {
  writeFile(at("Dockerfile"), "FROM my-own-image\n");
  // A Node.js older than the project needs: the warning and its question,
  // then the question about the file; a wrong answer first at each.
  RunOptions options = inEnglish({"-k", "a", "--name", "shop", "-s", "express"}, {"NODE_STANDIN_VERSION=v18.20.4"});
  // The answers in turn: Enter takes the default port, "maybe" is refused and "y" goes on with the
  // older Node.js, "maybe" is refused again and "Y" allows the replacement. Both cases of the
  // letter thus count as yes.
  RunResult result = runOnTerminal(scratch, "\nmaybe\ny\nmaybe\nY\n", options);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  // One unbroken string, so the order is held too: the Node.js question comes before the heading,
  // the question about the file after it and still before the first command.
  const std::string expected =
      "Warning: this project needs Node.js >=22.18.0; found Node.js 18.20.4.\n"
      "Do you want to go on anyway? (y/n, Enter for n): Invalid input. Please enter 'y' or 'n'.\n"
      "Do you want to go on anyway? (y/n, Enter for n): Creating a small web project...\n"
      "These files exist already, with other content:\n"
      "  Dockerfile\n"
      "These files will be replaced. Continue? (y/n): Invalid input. Please enter 'y' or 'n'.\n"
      "These files will be replaced. Continue? (y/n): [1/3] Backend: npm init -y\n";
  EXPECT_NE(result.out.find(englishPort("the backend", 8800) + expected), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("[3/3] Backend: npm install --prefix backend --save-dev"), std::string::npos) << result.out;
  // The duration differs from run to run, so a pattern with one decimal stands in for it.
  const std::regex successWithTime("\nSmall web project created successfully\\. Time: [0-9]+\\.[0-9] s\n");
  EXPECT_TRUE(std::regex_search(result.out, successWithTime)) << result.out;
  EXPECT_NE(readFile(at("Dockerfile")), "FROM my-own-image\n");
  EXPECT_EQ(test_support::germanIn(toolLines(result.out)), Lines()) << result.out;
}

TEST_F(Language, FailuresAreReportedInEnglishWithTheSystemsTextsAsTheyWere) {
  struct Case {
    std::string what;
    std::string input;
    Lines env;
    Lines lines;  // among the output, in this order
  };
  // The counts follow from the patterns. One generator fails, and the steps skipped after it are
  // named but not counted, which gives 1 command; "npm install*" matches both installs of kind a
  // but not npm init, which gives 2.
  const Case cases[] = {
      {"a generator that fails",
       "b\nshop\nexpress\n\n\n\n",
       {"STANDIN_FAIL_MATCH=npx*create-react-app*"},
       {"Error running the command npx: exit status 1\n",
        "The steps in frontend are skipped: create-react-app failed.\n",
        "The project was created with errors: 1 command failed, the steps in frontend were skipped.\n"}},
      {"commands killed by a signal",
       "a\nshop\nexpress\n\n",
       {"STANDIN_KILL_MATCH=npm install*"},
       {"Error running the command npm: signal: killed\n", "Error running the command npm: signal: killed\n",
        "The project was created with errors: 2 commands failed.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    RunResult result = runGeruest(scratch, c.input, inEnglish({}, c.env));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(test_support::firstOutOfOrder(result.out, c.lines), "") << result.out;
    EXPECT_EQ(nextStepLabels(result.out), Lines()) << result.out;
    EXPECT_EQ(test_support::germanIn(toolLines(result.out)), Lines()) << result.out;
  }
  // An errno text, before the first question.
  RunResult tooLong = runGeruest(scratch, "", inEnglish({std::string(300, 'x')}));
  // Common Linux file systems allow 255 bytes in one path component, so mkdir fails on a name of
  // 300. The run ends there, and its output holds no menu.
  EXPECT_EQ(tooLong.exitStatus, 1);
  EXPECT_EQ(tooLong.out,
            "Error creating the project directory: mkdir " + std::string(300, 'x') + ": file name too long\n");
}

TEST_F(Language, AbortsLostOutputAndStopSignalsAreReportedInEnglish) {
  // The oversized package.json makes the run stop with status 2 and a message on standard error,
  // apart from the 1 that ends a run with failed commands.
  RunResult huge = runGeruest(scratch, "b\nshop\nexpress\n\n\n\n", inEnglish({}, {"STANDIN_CRA_SIZE=200G"}));
  EXPECT_EQ(huge.exitStatus, 2);
  EXPECT_EQ(huge.err,
            "panic: frontend/package.json: the file is too large (more than 4 MiB); no generator's package.json is that "
            "large, it stays unchanged\n");

  RunOptions full = inEnglish({"--help"});
  // Standard output has no room here, so the notice must come on standard error, and the help that
  // otherwise ends with 0 has to report 1.
  full.output = Output::Full;
  RunResult lost = runGeruest(scratch, "", full);
  EXPECT_EQ(lost.exitStatus, 1);
  EXPECT_EQ(lost.err, "geruest: output was lost: no space left on device\n");

  // At the menu, and while a command runs.
  RunOptions waiting = inEnglish();
  // With its input closed the menu would read the end of the input instead of waiting, and the
  // signal could come too late.
  waiting.inputStaysOpen = true;
  Started atMenu = startGeruest(scratch, "", waiting);
  waitForText(atMenu.outFile, "Choose an option (a/b/c): ");
  ::kill(atMenu.pid, SIGTERM);
  RunResult stoppedAtMenu = finishGeruest(atMenu);
  // The process has to end by the signal itself, not with an exit status of its own, so that a
  // calling shell can see the interruption.
  EXPECT_EQ(stoppedAtMenu.signal, SIGTERM);
  // The newline before the message closes the prompt's open line. The sentence after it depends on
  // the moment: at the menu nothing was created, whereas below, during a command, no further steps
  // are run.
  EXPECT_TRUE(stoppedAtMenu.out.ends_with("): \nThe run was interrupted by SIGTERM. Nothing was created.\n"))
      << stoppedAtMenu.out;

  const fs::path marker = scratch.root / "marker";
  Started inCommand = startGeruest(
      scratch, "a\nshop\nexpress\n\n",
      inEnglish({}, {"STANDIN_MARKER=" + marker.string(), "STANDIN_SLEEP_MATCH=npm init*", "STANDIN_SLEEP_SECONDS=30"}));
  waitForText(marker, "started ");
  ::kill(inCommand.pid, SIGTERM);
  RunResult stoppedInCommand = finishGeruest(inCommand);
  EXPECT_EQ(stoppedInCommand.signal, SIGTERM);
  EXPECT_TRUE(stoppedInCommand.out.ends_with("\nThe run was interrupted by SIGTERM. No further steps will be run.\n"))
      << stoppedInCommand.out;
}

TEST_F(Language, TheFirstCommitIsMadeAndNamedInTheUsersLanguage) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  RunResult result = runGeruest(scratch, "", inEnglish({"-y", "-k", "a", "--name", "shop", "-s", "express", "--git",
                                                        "--backend-port", "8800"}));
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("\nGit repository made, first commit: “Project skeleton by geruest”.\n"), std::string::npos)
      << result.out;
  // The log must hold exactly one line: one commit, with the subject that the message named.
  EXPECT_EQ(gitOutput(scratch.work, "log --format=%s"), "Project skeleton by geruest\n");
}

TEST_F(Language, TheLanguageComesFromTheEnvironmentAsGettextReadsIt) {
  struct Case {
    Lines env;
    Lines unset;
    bool english;
  };
  // The locale is found first: LC_ALL before LC_MESSAGES before LANG. Then LANGUAGE may override
  // it, unless the locale is C. So LANG=de_DE.UTF-8 with LANGUAGE=en is English, LANG=C with
  // LANGUAGE=en is not. False covers German and C alike, since the untranslated texts are German.
  const Case cases[] = {
      {{"LANG=en_US.UTF-8"}, {}, true},
      {{"LANG=de_DE.UTF-8", "LC_MESSAGES=en_US.UTF-8"}, {}, true},
      {{"LANG=de_DE.UTF-8", "LC_ALL=en_US.UTF-8"}, {}, true},
      // LANGUAGE comes first, but only where the locale is not C (or POSIX);
      // C.UTF-8 does not count as C for that rule.
      {{"LANG=de_DE.UTF-8", "LANGUAGE=en"}, {}, true},
      {{"LANG=en_US.UTF-8", "LANGUAGE=de"}, {}, false},
      {{"LANG=C", "LANGUAGE=en"}, {}, false},
      {{"LANG=POSIX", "LANGUAGE=en"}, {}, false},
      {{"LANG=C.UTF-8", "LANGUAGE=en"}, {}, true},
      {{"LANG=en_US.UTF-8", "LC_ALL=de_DE.UTF-8"}, {}, false},
      {{"LANG=de_DE.UTF-8"}, {}, false},
      {{"LANG=C.UTF-8"}, {}, false},
      {{}, {"LANG"}, false},
      // A locale that does not exist leaves the C locale.
      {{"LANG=en_ZZ.UTF-8"}, {}, false},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& entry : c.env) what += entry + " ";
    SCOPED_TRACE(what + (c.unset.empty() ? "" : "without LANG"));
    RunOptions options;
    options.env = c.env;
    options.unset = c.unset;
    // An invalid kind is refused before the first question and leaves no project behind, so the
    // rows can share one scratch directory.
    options.args = {"--kind=x"};
    RunResult result = runGeruest(scratch, "", options);
    EXPECT_EQ(result.err, c.english ? "geruest: invalid value “x” for --kind; allowed: a, b, c, small, medium, "
                                      "react-native\nMore information: geruest --help\n"
                                    : "geruest: ungültiger Wert „x“ für --kind; erlaubt: a, b, c, small, medium, "
                                      "react-native\nMehr dazu: geruest --help\n");
  }
}

TEST_F(Language, AGermanLocaleAndNoLocaleSayExactlyWhatTheCLocaleSays) {
  struct Case {
    std::string what;
    std::string input;
    Lines args;
    Lines env;
  };
  const Case cases[] = {
      {"a express", "a\nshop\nexpress\n\n", {}, {}},
      {"a fastify", "a\nshop\nfastify\n\n", {}, {}},
      {"b cra", "b\nshop\nexpress\n\n\n\n", {}, {}},
      {"b vite", "b\nshop\nfastify\n\n\n\n", {"--frontend", "vite"}, {}},
      {"c", "c\nshop\n", {}, {}},
      {"a dry run", "a\nshop\nexpress\n\n", {"-n", "--git"}, {}},
      {"--help", "", {"--help"}, {}},
      {"a usage error", "", {"--kind=x"}, {}},
      {"a failed generator", "b\nshop\nexpress\n\n\n\n", {}, {"STANDIN_FAIL_MATCH=npx*create-react-app*"}},
      {"a killed command", "a\nshop\nexpress\n\n", {}, {"STANDIN_KILL_MATCH=npm install*"}},
      {"an errno text", "", {std::string(300, 'x')}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each run starts in a new directory, as the files of the one before would bring other
    // messages about existing files. The locale entries are added behind the case's own.
    auto runWith = [&](Lines locale, Lines unset) {
      fresh();
      RunOptions options;
      options.args = c.args;
      options.env = c.env;
      options.env.insert(options.env.end(), locale.begin(), locale.end());
      options.unset = unset;
      return runGeruest(scratch, c.input, options);
    };
    const RunResult inC = runWith({"LANG=C.UTF-8"}, {});
    // Guards the comparison itself: if the reference run were in English, the runs below could
    // agree with it and prove nothing.
    EXPECT_EQ(test_support::germanIn(inC.out + inC.err).empty(), false) << inC.out << inC.err;
    // Each pair holds the variables to set and those to remove; the third sets nothing and removes
    // LANG.
    for (const auto& [locale, unset] : {std::pair<Lines, Lines>{{"LANG=de_DE.UTF-8"}, {}},
                                        std::pair<Lines, Lines>{{"LC_ALL=de_DE.UTF-8"}, {}},
                                        std::pair<Lines, Lines>{{}, {"LANG"}}}) {
      SCOPED_TRACE(locale.empty() ? "no locale" : locale.front());
      const RunResult other = runWith(locale, unset);
      EXPECT_EQ(other.exitStatus, inC.exitStatus);
      EXPECT_EQ(other.out, inC.out);
      EXPECT_EQ(other.err, inC.err);
    }
  }
}

}  // namespace
