// --git: the project directory becomes a repository with one first commit,
// made by the real git; where that cannot be, a line says why and no .git
// stays behind.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Runs the whole program in a scratch directory and then compares three things: the text it
// printed, its exit status and what git or the file system shows afterwards. A test sets the stage
// first: an identity in .gitconfig under scratch.root, files below scratch.work, sometimes another
// git first on the PATH. Tables of cases share one scratch, so emptyWork comes before each case's
// files are laid out, while .gitconfig lies outside the work directory and carries over. The
// German message pieces declared below are joined into longer texts, so a match also proves that
// the lines follow one another directly.
class Repository : public InScratch {
 protected:
  // The options come by value and their args are overwritten, so a caller sets just the
  // environment or the PATH in them. Standard input is empty; the argument lists used here carry
  // -y instead of answers.
  RunResult run(const Lines& args, RunOptions options = {}) {
    options.args = args;
    return runGeruest(scratch, "", options);
  }
};

// What git itself says about a directory (its standard output), as lines.
Lines git(const fs::path& directory, const std::string& arguments) { return linesOf(gitOutput(directory, arguments)); }

// A git that runs the real one and then fails where GIT_STANDIN_FAIL names
// its subcommand, so that it may leave its work half-done; where
// GIT_STANDIN_SLEEP names it, it first says so in GIT_STANDIN_MARKER and sleeps.
const std::string failingGit =
    "#!/bin/sh\n"
    "if [ \"$1\" = \"$GIT_STANDIN_SLEEP\" ]; then echo sleeping >> \"$GIT_STANDIN_MARKER\"; sleep 30; fi\n"
    "/usr/bin/git \"$@\" || exit\n"
    "[ \"$1\" = \"$GIT_STANDIN_FAIL\" ] && { echo \"git $1: failed on purpose\" >&2; exit 1; }\n"
    "exit 0\n";

// Names no project directory, so the project lands in the working directory itself. Tests that
// want it one level down append "shop" to a copy, and those that want a dry run put -n in front.
const Lines smallExpress = {"-y", "-k", "a", "--name", "shop", "-s", "express", "--git"};
// A whole line with its newline, so that it can be inserted into an expected output as it stands.
const std::string made = "Git-Repository angelegt, erster Commit: „Projektgerüst von geruest“.\n";
// Just the start of a line: the reason, the full stop and the newline come from the text appended
// to it.
const std::string no = "Es wurde kein Git-Repository angelegt: ";
// The line after every reason, for a project in `directory` (empty: the working directory).
std::string byHand(const std::string& directory = "") {
  // With "shop" the advice reads "cd shop && git init && ...", without an argument it starts at
  // "git init". The argument must therefore match the directory given to the run, or the search
  // for the text fails.
  return "Das Projekt selbst ist vollständig. Das Repository von Hand anlegen, sobald das behoben ist: " +
         (directory.empty() ? "" : "cd " + directory + " && ") +
         "git init && git add -A && git commit -m 'Projektgerüst von geruest'\n";
}

// The kinds a and b are run with an install, a .env and editor settings already lying there, which
// tests the .gitignore that the run writes. Kind c has no such files; its one expected file is the
// one laid out beforehand.
TEST_F(Repository, AFreshProjectBecomesARepositoryWithOneCleanFirstCommit) {
  struct Case {
    std::string what;
    Lines args;
    Lines expectedFiles;        // among the committed ones
    std::string generatorFile;  // made before the run, as a generator would have made it
    bool ignores;               // writes the .gitignore that keeps installs and secrets out
  };
  const Case cases[] = {
      {"a", smallExpress,
       {".gitignore", "Dockerfile", "backend/package.json", "backend/src/index.ts", ".vscode/tasks.json",
        ".vscode/launch.json", "README.md", "backend/.env.example"},
       "", true},
      {"b", {"-y", "-k", "b", "--name", "shop", "-s", "fastify", "--git"},
       {"frontend/package.json", "backend/src/index.ts", "docker-compose.yml", ".vscode/tasks.json",
        ".vscode/launch.json", "README.md", "backend/.env.example"},
       "", true},
      {"c", {"-y", "-k", "c", "--name", "shop", "--git"}, {"MyReactNativeApp/App.tsx"}, "MyReactNativeApp/App.tsx", false},
  };
  // Written once for the whole table, as it lies beside the work directory that is emptied between
  // the cases.
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // Case c has to stay last: the command record read after the loop is expected to hold its one
  // line and none of the npm commands of the cases before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    // What .gitignore keeps out of the commit, as an install would leave it.
    if (c.ignores) {
      // These files must be there before the run, because the commit is made within it. Added
      // later, they could not show whether "git add -A" passes them over.
      fs::create_directories(scratch.work / "backend/node_modules/left-pad");
      writeFile(scratch.work / "backend/node_modules/left-pad/index.js", "module.exports = 1;\n");
      // Checked twice afterwards: it must still be on the disk and must not be in the index, so
      // deleting it would not count as keeping it out.
      writeFile(scratch.work / "backend/.env", "SECRET=1\n");
      // the editor's own state, beside the team's configurations
      fs::create_directories(scratch.work / ".vscode");
      writeFile(scratch.work / ".vscode/settings.json", "{}\n");
    }
    if (!c.generatorFile.empty()) {
      fs::create_directories((scratch.work / c.generatorFile).parent_path());
      writeFile(scratch.work / c.generatorFile, "export default 1;\n");
    }
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(made), std::string::npos) << result.out;
    EXPECT_TRUE(fs::is_directory(scratch.work / ".git"));
    // git log prints one line per commit reachable from HEAD, so equality with a single line
    // proves both the number of commits and the author, who comes from .gitconfig.
    EXPECT_EQ(git(scratch.work, "log --format='%s|%an <%ae>'"), Lines{"Projektgerüst von geruest|Test User <test@example.com>"});
    // Porcelain status lists untracked files too but leaves out ignored ones. An .env that was
    // neither committed nor ignored would appear here and fail the comparison.
    EXPECT_EQ(git(scratch.work, "status --porcelain"), Lines{});  // everything is committed or ignored
    const std::string files = gitOutput(scratch.work, "ls-files");
    for (const std::string& file : c.expectedFiles) EXPECT_TRUE(holdsLine(files, file)) << file;
    if (c.ignores) {
      EXPECT_TRUE(fs::exists(scratch.work / "backend/.env"));
      EXPECT_FALSE(holdsLine(files, "backend/node_modules/left-pad/index.js"));
      EXPECT_FALSE(holdsLine(files, "backend/.env"));
      EXPECT_FALSE(holdsLine(files, ".vscode/settings.json"));
    }
    // no repository inside it, entered as a bare reference
    for (const std::string& entry : git(scratch.work, "ls-files -s")) EXPECT_FALSE(entry.starts_with("160000")) << entry;
  }
  // The React Native tool was told to make no repository of its own.
  EXPECT_EQ(recordedCommands(scratch),
            Lines{reactNativeLine + " --skip-git-init"});
}

// Builds the expected output from a real run without --git instead of spelling it out, so that a
// changed message elsewhere in the run does not break this test.
TEST_F(Repository, TheOutputIsThatOfARunWithoutGitWithTheRepositoryLineBeforeTheSuccessLine) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  RunResult without = run({"-y", "-k", "a", "--name", "shop", "-s", "express"});
  // The second run has to start from an empty directory like the first; files left over from it
  // would be reported and change the output.
  emptyWork(scratch);
  RunResult with = run(smallExpress);
  const std::string plain = withoutDefaultPortWarnings(without.out);
  std::string expected = plain;
  // insert puts the text directly before the success line. Were that line not found, find would
  // give npos and insert would throw std::out_of_range, so the test cannot pass by accident.
  expected.insert(plain.find(smallSuccess), made);
  EXPECT_EQ(withoutDefaultPortWarnings(with.out), expected);
}

// Every case here runs twice, for real and with -n, and must give the same reason both times. Even
// so the project itself is made in the real run; just the exit status and the printed reason tell
// that the repository is lacking.
TEST_F(Repository, WhereNoRepositoryCanBeMadeALineSaysWhyAndNoGitDirectoryIsLeft) {
  struct Case {
    std::string what;
    std::string gitconfig;  // in HOME; empty: none
    Lines env;
    // May be nullptr, which an empty std::function reports as false, so the loop tests it before
    // the call. It gets the scratch as an argument and can therefore stay a lambda without
    // captures.
    std::function<void(const Scratch&)> before;  // what stands there before the run
    std::string line;
    fs::path project;              // where the project goes, below the working directory
    // True for the one case whose own setup puts a .git there; the run has to leave that entry
    // alone.
    bool repositoryThere = false;  // whether a .git is there after the run (not ours)
  };
  // One text for both identity cases: a name without an e-mail address is treated like having
  // neither.
  const std::string noIdentity = no +
                                 "git fehlt der Name oder die E-Mail-Adresse für den Commit (einzurichten mit git "
                                 "config --global user.name und user.email).\n";
  const Case cases[] = {
      {"no identity", "", {}, nullptr, noIdentity, "shop"},
      {"a name but no e-mail address", "[user]\n\tname = Test User\n", {}, nullptr, noIdentity, "shop"},
      {"a .git that is no repository", gitIdentity, {},
       [](const Scratch& s) {
         fs::create_directories(s.work / "shop");
         // A .git may be a file that points to the real directory. This one points nowhere, so git
         // finds no repository, yet the name is taken and must not be overwritten.
         writeFile(s.work / "shop/.git", "gitdir: /nonexistent\n");
       },
       no + "im Projektverzeichnis steht schon ein .git.\n", "shop", true},
      // git would wait for ever on a FIFO it reads before it adds
      {"a FIFO as .gitignore", gitIdentity, {},
       [](const Scratch& s) {
         fs::create_directories(s.work / "shop");
         // A failed ASSERT leaves just this lambda, not the test: the failure is recorded and the
         // run still starts.
         ASSERT_EQ(::mkfifo((s.work / "shop/.gitignore").c_str(), 0644), 0);
       },
       no + ".gitignore ist keine gewöhnliche Datei; git liest sie, bevor es Dateien aufnimmt.\n", "shop"},
      {"a FIFO as .gitattributes below", gitIdentity, {},
       [](const Scratch& s) {
         // Lies two levels down, since git reads attribute files in subdirectories as well. The
         // expected reason names the path relative to the project, not to the working directory.
         fs::create_directories(s.work / "shop/backend/src");
         ASSERT_EQ(::mkfifo((s.work / "shop/backend/src/.gitattributes").c_str(), 0644), 0);
       },
       no + "backend/src/.gitattributes ist keine gewöhnliche Datei; git liest sie, bevor es Dateien aufnimmt.\n",
       "shop"},
      {"a link as .gitignore, which git does not read", gitIdentity, {},
       [](const Scratch& s) {
         fs::create_directories(s.work / "shop");
         writeFile(s.work / "ignored", "node_modules/\n");
         // The target is resolved from the link's own directory, so shop/../ignored is the file
         // written above. The link is thus not dangling, and the refusal is owed to its being a
         // link.
         fs::create_symlink("../ignored", s.work / "shop/.gitignore");
       },
       no + ".gitignore ist keine gewöhnliche Datei; git liest sie, bevor es Dateien aufnimmt.\n", "shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    // Without this the identity of the case before would stay in HOME. Removing a file that is not
    // there is no error, which the first case relies on.
    fs::remove(scratch.root / ".gitconfig");
    if (!c.gitconfig.empty()) writeFile(scratch.root / ".gitconfig", c.gitconfig);
    if (c.before) c.before(scratch);
    Lines args = smallExpress;
    args.push_back(c.project.string());
    RunOptions options;
    options.env = c.env;
    RunResult result = run(args, options);
    // complete, with its next steps, but a script learns there is no repository
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    // One search over the joined text checks the order as well: the reason, the advice for doing
    // it by hand, the success line, then the next steps.
    EXPECT_NE(result.out.find(c.line + byHand("shop") + smallSuccess + "Nächste Schritte:\n"), std::string::npos)
        << result.out;
    // symlink_status does not follow links, so even a dangling link named .git would count as left
    // behind.
    EXPECT_EQ(fs::exists(fs::symlink_status(scratch.work / c.project / ".git")), c.repositoryThere);
    EXPECT_TRUE(fs::exists(scratch.work / c.project / "Dockerfile"));  // the project itself is made

    // The dry run finds the same reason before anything is made.
    emptyWork(scratch);
    // Emptying the directory took the prepared files with it, so they are made again. The
    // .gitconfig still stands and needs no second writing.
    if (c.before) c.before(scratch);
    // Goes in front so that the project directory stays the last argument.
    args.insert(args.begin(), "-n");
    RunResult dry = run(args, options);
    EXPECT_EQ(dry.exitStatus, 1) << dry.out;
    // The commands are listed although they would not be run; the reason follows them, indented by
    // four blanks, and turns the exit status to 1.
    EXPECT_NE(dry.out.find("Git-Arbeitsbaum liegt und git Name und E-Mail-Adresse kennt)\n"
                           "  Befehl in shop: git add -A\n"
                           "  Befehl in shop: git commit -q -m 'Projektgerüst von geruest'\n"
                           "    " + c.line),
              std::string::npos)
        << dry.out;
  }
}

TEST_F(Repository, InsideTheUsersWorkTreeNothingIsDoneToIt) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // Turns the working directory itself into the user's repository, so that a project made below it
  // lies in that work tree.
  ASSERT_EQ(git(scratch.work, "init -q"), Lines{});
  ASSERT_TRUE(fs::is_directory(scratch.work / ".git"));
  // The dry run of a directory still to be made, some levels down, knows it already.
  for (const std::string directory : {"shop", "apps/web/shop"}) {
    SCOPED_TRACE(directory);
    Lines dryArgs = smallExpress;
    dryArgs.insert(dryArgs.begin(), "-n");
    dryArgs.push_back(directory);
    RunResult dry = run(dryArgs);
    EXPECT_EQ(dry.exitStatus, 1) << dry.out;
    EXPECT_TRUE(dry.out.ends_with("'Projektgerüst von geruest'\n    Es wurde kein Git-Repository angelegt: das "
                                  "Projektverzeichnis liegt schon in einem Git-Arbeitsbaum.\n"))
        << dry.out;
  }
  // Both first levels are checked, as a dry run that made a parent directory to look from would
  // leave apps behind.
  EXPECT_FALSE(fs::exists(scratch.work / "shop"));
  EXPECT_FALSE(fs::exists(scratch.work / "apps"));
  Lines args = smallExpress;
  args.push_back("shop");
  RunResult result = run(args);
  EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("Es wurde kein Git-Repository angelegt: das Projektverzeichnis liegt schon in einem "
                            "Git-Arbeitsbaum.\n" + byHand("shop") + smallSuccess),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch.work / "shop/.git"));
  // rev-list --all prints nothing in a repository without commits, whereas git log would end with
  // an error there.
  EXPECT_TRUE(git(scratch.work, "rev-list --all").empty());  // no commit of ours in the user's repository
  // ls-files shows the index, so the new project files, which are untracked in the user's tree, do
  // not appear.
  EXPECT_EQ(git(scratch.work, "ls-files"), Lines{});          // and nothing added to its index
}

// No .gitconfig is written here, so the identity has to come from these variables. A commit needs
// an author and a committer, hence two pairs.
TEST_F(Repository, AnIdentityFromTheEnvironmentIsOneGitHas) {
  RunOptions options;
  options.env = {"GIT_AUTHOR_NAME=Env User", "GIT_AUTHOR_EMAIL=env@example.com", "GIT_COMMITTER_NAME=Env User",
                 "GIT_COMMITTER_EMAIL=env@example.com"};
  RunResult result = run(smallExpress, options);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(git(scratch.work, "log --format='%an <%ae>'"), Lines{"Env User <env@example.com>"});
}

TEST_F(Repository, WithoutGitOnPathOrAfterAFailedStepNoRepositoryIsMade) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  RunOptions missing;
  // The other programs stay reachable, so the run gets through its npm steps and stops short just
  // of the repository.
  missing.path = pathWithout(scratch, {"git"});
  RunResult withoutGit = run(smallExpress, missing);
  EXPECT_EQ(withoutGit.exitStatus, 1) << withoutGit.out;
  EXPECT_NE(withoutGit.out.find("Es wurde kein Git-Repository angelegt: git ist nicht im PATH.\n" + byHand() +
                                smallSuccess),
            std::string::npos)
      << withoutGit.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));

  emptyWork(scratch);
  RunOptions failing;
  // Makes one npm install fail, so the run has an error before the git steps are due and they are
  // not begun.
  failing.env = {"STANDIN_FAIL_MATCH=npm install --prefix backend express*"};
  RunResult failed = run(smallExpress, failing);
  EXPECT_EQ(failed.exitStatus, 1);
  // The count of failed commands stays at 1: the repository left out is not counted as a second
  // failure. No advice for making it by hand stands between the two lines.
  EXPECT_NE(failed.out.find("Es wurde kein Git-Repository angelegt: der Lauf hatte Fehler.\n"
                            "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n"),
            std::string::npos)
      << failed.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));
}

TEST_F(Repository, TheGeneratorsOwnRepositoryIsNoneToCommitAround) {
  // create-react-app's fresh .git goes before; one that was there before stays,
  // and a commit would take it in as a bare reference.
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // An empty directory is enough: the name .git inside the project decides, not whether git could
  // open it. As it stood there before the run, it is the user's and is not cleared away.
  fs::create_directories(scratch.work / "frontend/.git");
  RunResult result = run({"-y", "-k", "b", "--name", "shop", "-s", "express", "--git"});
  EXPECT_EQ(result.exitStatus, 1) << result.out;
  EXPECT_NE(result.out.find("Es wurde kein Git-Repository angelegt: frontend/.git ist ein Repository für sich, "
                            "dessen Dateien der erste Commit nicht aufnähme.\n" + byHand()),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));
}

TEST_F(Repository, AGitCommandThatFailsLeavesNoHalfMadeRepository) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // The script calls the real git by its absolute path, so it does not find itself on the PATH
  // again and run in a circle.
  writeExecutable(scratch.bin / "git", failingGit);
  // The script compares its first argument, so the failure hits one step. Since the real command
  // has run by then, "commit" leaves a finished commit behind, and even that repository must go,
  // because the step was reported as failed.
  for (const std::string subcommand : {"init", "add", "commit"}) {
    SCOPED_TRACE(subcommand);
    emptyWork(scratch);
    RunOptions options;
    options.env = {"GIT_STANDIN_FAIL=" + subcommand};
    RunResult result = run(smallExpress, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.out.find("Fehler beim Ausführen des Befehls git: exit status 1\n"
                              "Es wurde kein Git-Repository angelegt; das angefangene .git wurde wieder entfernt.\n"
                              "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Nächste Schritte"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.work / ".git")));
    // The clean-up is the last command recorded, and its path is relative to the project
    // directory, so nothing beside that .git is named.
    EXPECT_EQ(recordedCommands(scratch).back(), "rm -rf ./.git");
  }
}

TEST_F(Repository, AStopSignalDuringTheGitCommandsLeavesNoRepository) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  writeExecutable(scratch.bin / "git", failingGit);
  const fs::path marker = scratch.root / "marker";
  RunOptions options;
  // The script sleeps before the real "git add", when "git init" is already done. A half-made .git
  // is therefore there for the signal to interrupt.
  options.env = {"GIT_STANDIN_SLEEP=add", "GIT_STANDIN_MARKER=" + marker.string()};
  options.args = smallExpress;
  Started started = startGeruest(scratch, "", options);
  // Waits until the script has reported that it sleeps; a signal sent at once could arrive before
  // the git steps and test something else.
  waitForText(marker, "sleeping");
  ::kill(started.pid, SIGTERM);
  RunResult result = finishGeruest(started);
  // The run has to end by the signal itself, not with an ordinary exit status, after it has
  // removed the .git and printed its last lines.
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_NE(result.out.find("Es wurde kein Git-Repository angelegt; das angefangene .git wurde wieder entfernt.\n" +
                            interruptedLine("SIGTERM")),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));
}

TEST_F(Repository, TheDryRunListsTheThreeCommandsLast) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // With an identity and no work tree above, no reason stands against the repository: the list
  // ends with the commit command and the exit status is 0.
  RunResult dry = run({"-n", "-y", "-k", "a", "--name", "shop", "-s", "express", "--git", "shop"});
  EXPECT_EQ(dry.exitStatus, 0);
  EXPECT_TRUE(dry.out.ends_with(
      "  Befehl in shop: git init -q (nur nach einem Lauf ohne Fehler, wenn das Projektverzeichnis in keinem "
      "Git-Arbeitsbaum liegt und git Name und E-Mail-Adresse kennt)\n"
      "  Befehl in shop: git add -A\n"
      "  Befehl in shop: git commit -q -m 'Projektgerüst von geruest'\n"))
      << dry.out;
  // Not even the directory "shop" may be made by a dry run.
  EXPECT_TRUE(fs::is_empty(scratch.work));
}

// Such variables are inherited, for instance from a git hook, and outrank the directory git is run
// in. Passed on to git, they would put the commit into the other repository.
TEST_F(Repository, GitsVariablesForAnotherRepositoryDoNotMoveTheCommit) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  const fs::path other = scratch.root / "other";
  fs::create_directories(other / "tree");
  ASSERT_EQ(gitOutput(other, "init -q"), "");
  writeFile(other / "tree/theirs.txt", "not the project's\n");
  RunOptions options;
  // The index and object paths do not exist beforehand, so finding them after the run would show
  // that a git command had followed the variables. They are set for the run alone, not for the
  // checks below.
  options.env = {"GIT_DIR=" + (other / ".git").string(), "GIT_WORK_TREE=" + (other / "tree").string(),
                 "GIT_INDEX_FILE=" + (scratch.root / "index").string(),
                 "GIT_OBJECT_DIRECTORY=" + (scratch.root / "objects").string()};
  RunResult result = run(smallExpress, options);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find(made), std::string::npos) << result.out;
  const std::string files = gitOutput(scratch.work, "ls-files");
  EXPECT_TRUE(holdsLine(files, "Dockerfile"));
  EXPECT_FALSE(holdsLine(files, "theirs.txt"));
  EXPECT_EQ(git(scratch.work, "rev-list --all").size(), 1u);
  EXPECT_TRUE(git(other, "rev-list --all").empty());  // nothing committed there
  EXPECT_FALSE(fs::exists(scratch.root / "index"));
  EXPECT_FALSE(fs::exists(scratch.root / "objects"));
}

TEST_F(Repository, WhatTheUsersGitignoreLetsInIsNeverCommitted) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  struct Case {
    std::string what;
    std::vector<std::string> files;  // made before the run
    // Starts with the count and ends without the closing bracket, which the comparison adds. In
    // the first case the files under node_modules precede backend/.env, the same order in which
    // the entries are listed.
    std::string named;               // the count and paths the line names
    // Just what the files found call for: without an install, node_modules/ is not asked for. The
    // exception !.env.example belongs to .env.*, which would otherwise shut out the example file
    // that the project commits.
    std::string entries;             // the entries it asks for
  };
  const Case cases[] = {
      {"installs and a secret",
       {"backend/node_modules/left-pad/index.js", "backend/node_modules/left-pad/package.json", "backend/.env"},
       "3 Dateien auf, die installierte Pakete, Umgebungsdateien oder Build-Ausgabe sind "
       "(backend/node_modules/left-pad/index.js, backend/node_modules/left-pad/package.json, backend/.env",
       "node_modules/ .env .env.* !.env.example"},
      {"build output and a local setting",
       {"backend/dist/index.js", "backend/.env.local"},
       "2 Dateien auf, die installierte Pakete, Umgebungsdateien oder Build-Ausgabe sind "
       "(backend/.env.local, backend/dist/index.js",
       ".env .env.* !.env.example /backend/dist/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    // Covers log files and nothing else, so the files made next would go into the first commit.
    writeFile(scratch.work / ".gitignore", "*.log\n");  // the user's own, kept by the run
    for (const std::string& file : c.files) {
      fs::create_directories((scratch.work / file).parent_path());
      writeFile(scratch.work / file, "x\n");
    }
    RunResult result = run(smallExpress);
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    // The reason says that a started .git was removed: the finding comes once git has begun,
    // unlike the reasons known before the first git command.
    EXPECT_NE(result.out.find(no +
                              ".gitignore hält nicht fern, was nicht ins Repository gehört; der erste Commit nähme " +
                              c.named + "). Das angefangene .git wurde wieder entfernt.\n"
                              "In .gitignore fehlen diese Zeilen: " + c.entries + "\n" + byHand() + smallSuccess),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.work / ".git")));
    EXPECT_EQ(readFile(scratch.work / ".gitignore"), "*.log\n");
    // The clean-up must take away the .git alone and leave the user's files, unwanted in a commit
    // or not, where they are.
    for (const std::string& file : c.files) EXPECT_TRUE(fs::exists(scratch.work / file)) << file;
  }
}

TEST_F(Repository, ARepositoryAboveOfAnotherOwnerIsOneAllTheSame) {
  // git refuses a repository that is not the running user's (safe.directory)
  // and then reads the directory as in none; a repository made there would
  // be nested in it.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the repository to another user";
  // Handing files to another user takes root and a second user to give them to. Where there is
  // none, or it turns out to be root as well, the test is skipped with the reason.
  const Unprivileged other = unprivilegedUser();
  if (!other.whyNot.empty() || other.uid == 0) GTEST_SKIP() << other.whyNot;
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // Has to come before the change of owner, since git would refuse the directory afterwards.
  ASSERT_EQ(gitOutput(scratch.work, "init -q"), "");
  // The iterator yields what is inside .git but not .git itself, so that directory and the work
  // directory follow separately. git looks at the owner of these directories, not just of the
  // files in them.
  for (const auto& entry : fs::recursive_directory_iterator(scratch.work / ".git")) handOver(entry.path(), other);
  handOver(scratch.work / ".git", other);
  handOver(scratch.work, other);
  Lines args = smallExpress;
  args.push_back("shop");
  RunResult result = run(args);
  EXPECT_EQ(result.exitStatus, 1) << result.out;
  EXPECT_NE(result.out.find(no + "das Projektverzeichnis liegt in einem Git-Repository, das einem anderen Benutzer "
                                 "gehört und dem git darum nicht traut (safe.directory).\n" + byHand("shop")),
            std::string::npos)
      << result.out;
  // Asks the file system and not git, which would refuse to answer in a repository of another
  // owner.
  EXPECT_FALSE(fs::exists(scratch.work / "shop/.git"));
  EXPECT_TRUE(fs::exists(scratch.work / "shop/Dockerfile"));
}

}  // namespace
