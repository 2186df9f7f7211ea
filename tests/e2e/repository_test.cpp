// --git: the project directory becomes a repository with one first commit,
// made by the real git; where that cannot be, a line says why and no .git
// stays behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Runs the tool with --git in a scratch directory and then asks the real git what became of it:
// the log, the status and the index. The identity decides whether a commit is possible, so the
// set-up gives none and a test that needs one writes .gitconfig itself; the scratch root is the
// tool's HOME. Where no repository may come about, a test checks the line that says why, the exit
// status and that no .git is left.
class Repository : public ::testing::Test {
 protected:
  void SetUp() override { scratch = makeScratch(); }
  void TearDown() override { removeScratch(scratch); }
  // args replaces whatever options.args held; the caller's options bring the environment and PATH.
  // The input is empty, so args must answer everything.
  RunResult run(const Lines& args, RunOptions options = {}) {
    options.args = args;
    return runGeruest(scratch, "", options);
  }
  Scratch scratch;
};

// What git itself says about a directory (its standard output), as lines.
Lines git(const fs::path& directory, const std::string& arguments) { return linesOf(gitOutput(directory, arguments)); }

// Compares whole lines, so "backend/.env" is not found in "backend/.env.example".
bool contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A git that runs the real one and then fails where GIT_STANDIN_FAIL names
// its subcommand, so that it may leave its work half-done; where
// GIT_STANDIN_SLEEP names it, it first says so in GIT_STANDIN_MARKER and sleeps.
const std::string failingGit =
    "#!/bin/sh\n"
    "if [ \"$1\" = \"$GIT_STANDIN_SLEEP\" ]; then echo sleeping >> \"$GIT_STANDIN_MARKER\"; sleep 30; fi\n"
    "/usr/bin/git \"$@\" || exit\n"
    "[ \"$1\" = \"$GIT_STANDIN_FAIL\" ] && { echo \"git $1: failed on purpose\" >&2; exit 1; }\n"
    "exit 0\n";

// Names no directory, so the project goes into the working directory itself; a test that wants it
// one level down appends "shop".
const Lines smallExpress = {"-y", "-k", "a", "--name", "shop", "-s", "express", "--git"};
const std::string made = "Git-Repository angelegt, erster Commit: „Projektgerüst von geruest“.\n";

TEST_F(Repository, AFreshProjectBecomesARepositoryWithOneCleanFirstCommit) {
  struct Case {
    std::string what;
    Lines args;
    Lines expectedFiles;        // among the committed ones
    std::string generatorFile;  // made before the run, as a generator would have made it
    bool ignores;               // writes the .gitignore that keeps installs and secrets out
  };
  const Case cases[] = {
      {"a", smallExpress, {".gitignore", "Dockerfile", "backend/package.json", "backend/src/index.ts"}, "", true},
      {"b", {"-y", "-k", "b", "--name", "shop", "-s", "fastify", "--git"},
       {"frontend/package.json", "backend/src/index.ts", "docker-compose.yml"}, "", true},
      {"c", {"-y", "-k", "c", "--name", "shop", "--git"}, {"MyReactNativeApp/App.tsx"}, "MyReactNativeApp/App.tsx", false},
  };
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check after the loop counts on this clearing the recorded commands as well: it expects
    // just the one of the last case, c.
    emptyWork(scratch);
    // What .gitignore keeps out of the commit, as an install would leave it.
    if (c.ignores) {
      // These lie there before the run, so they stay out of the commit only if the .gitignore is
      // written before git add.
      fs::create_directories(scratch.work / "backend/node_modules/left-pad");
      writeFile(scratch.work / "backend/node_modules/left-pad/index.js", "module.exports = 1;\n");
      writeFile(scratch.work / "backend/.env", "SECRET=1\n");
    }
    if (!c.generatorFile.empty()) {
      fs::create_directories((scratch.work / c.generatorFile).parent_path());
      writeFile(scratch.work / c.generatorFile, "export default 1;\n");
    }
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(made), std::string::npos) << result.out;
    EXPECT_TRUE(fs::is_directory(scratch.work / ".git"));
    // One line means one commit; its name and address are those of gitIdentity.
    EXPECT_EQ(git(scratch.work, "log --format='%s|%an <%ae>'"), Lines{"Projektgerüst von geruest|Test User <test@example.com>"});
    // The short status names untracked files but not ignored ones, so the planted install does not
    // show.
    EXPECT_EQ(git(scratch.work, "status --porcelain"), Lines{});  // everything is committed or ignored
    const Lines files = git(scratch.work, "ls-files");
    for (const std::string& file : c.expectedFiles) EXPECT_TRUE(contains(files, file)) << file;
    if (c.ignores) {
      // Ignored must not mean deleted: the file stays on disk.
      EXPECT_TRUE(fs::exists(scratch.work / "backend/.env"));
      EXPECT_FALSE(contains(files, "backend/node_modules/left-pad/index.js"));
      EXPECT_FALSE(contains(files, "backend/.env"));
    }
    // no repository inside it, entered as a bare reference
    for (const std::string& entry : git(scratch.work, "ls-files -s")) EXPECT_FALSE(entry.starts_with("160000")) << entry;
  }
  // The React Native tool was told to make no repository of its own.
  EXPECT_EQ(recordedCommands(scratch),
            Lines{reactNativeLine + " --skip-git-init"});
}

TEST_F(Repository, TheOutputIsThatOfARunWithoutGitWithTheRepositoryLineBeforeTheSuccessLine) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  RunResult without = run({"-y", "-k", "a", "--name", "shop", "-s", "express"});
  emptyWork(scratch);
  RunResult with = run(smallExpress);
  const std::string plain = withoutDefaultPortWarnings(without.out);
  std::string expected = plain;
  // If the success line is missing, find gives npos and insert throws, which fails the test.
  expected.insert(plain.find(smallSuccess), made);
  EXPECT_EQ(withoutDefaultPortWarnings(with.out), expected);
}

TEST_F(Repository, WhereNoRepositoryCanBeMadeALineSaysWhyAndNoGitDirectoryIsLeft) {
  struct Case {
    std::string what;
    std::string gitconfig;  // in HOME; empty: none
    Lines env;
    // nullptr gives an empty function, which the loop tests before calling.
    std::function<void(const Scratch&)> before;  // what stands there before the run
    std::string line;
    fs::path project;              // where the project goes, below the working directory
    bool repositoryThere = false;  // whether a .git is there after the run (not ours)
  };
  const std::string no = "Es wurde kein Git-Repository angelegt: ";
  const std::string noIdentity = no +
                                 "git fehlt der Name oder die E-Mail-Adresse für den Commit (einzurichten mit git "
                                 "config --global user.name und user.email).\n";
  // The last case plants a .git that is a file pointing nowhere: git cannot use it, yet it is the
  // user's and must survive.
  const Case cases[] = {
      {"no identity", "", {}, nullptr, noIdentity, "shop"},
      {"a name but no e-mail address", "[user]\n\tname = Test User\n", {}, nullptr, noIdentity, "shop"},
      {"a .git that is no repository", gitIdentity, {},
       [](const Scratch& s) {
         fs::create_directories(s.work / "shop");
         writeFile(s.work / "shop/.git", "gitdir: /nonexistent\n");
       },
       no + "im Projektverzeichnis steht schon ein .git.\n", "shop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    // A case without identity must not inherit the file of an earlier one; remove does nothing
    // where there is none.
    fs::remove(scratch.root / ".gitconfig");
    if (!c.gitconfig.empty()) writeFile(scratch.root / ".gitconfig", c.gitconfig);
    if (c.before) c.before(scratch);
    Lines args = smallExpress;
    args.push_back(c.project.string());
    RunOptions options;
    options.env = c.env;
    RunResult result = run(args, options);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    // A project without its repository still counts as a success: status 0, and the success line
    // right after the reason.
    EXPECT_NE(result.out.find(c.line + smallSuccess), std::string::npos) << result.out;
    // symlink_status does not follow a link, so a dangling .git link would count as there.
    EXPECT_EQ(fs::exists(fs::symlink_status(scratch.work / c.project / ".git")), c.repositoryThere);
    EXPECT_TRUE(fs::exists(scratch.work / c.project / "Dockerfile"));  // the project itself is made
  }
}

TEST_F(Repository, InsideTheUsersWorkTreeNothingIsDoneToIt) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // git init -q prints nothing on standard output either way, so the next line is what shows that
  // the repository exists.
  ASSERT_EQ(git(scratch.work, "init -q"), Lines{});
  ASSERT_TRUE(fs::is_directory(scratch.work / ".git"));
  Lines args = smallExpress;
  // The project goes below the user's repository, where git finds the .git of a parent directory.
  args.push_back("shop");
  RunResult result = run(args);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Es wurde kein Git-Repository angelegt: das Projektverzeichnis liegt schon in einem "
                            "Git-Arbeitsbaum.\n" + smallSuccess),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch.work / "shop/.git"));
  EXPECT_TRUE(git(scratch.work, "rev-list --all").empty());  // no commit of ours in the user's repository
  EXPECT_EQ(git(scratch.work, "ls-files"), Lines{});          // and nothing added to its index
}

// No .gitconfig is written here, so the variables are the only source of an identity.
TEST_F(Repository, AnIdentityFromTheEnvironmentIsOneGitHas) {
  RunOptions options;
  // git keeps author and committer apart and needs both; the log below prints the author.
  options.env = {"GIT_AUTHOR_NAME=Env User", "GIT_AUTHOR_EMAIL=env@example.com", "GIT_COMMITTER_NAME=Env User",
                 "GIT_COMMITTER_EMAIL=env@example.com"};
  RunResult result = run(smallExpress, options);
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(git(scratch.work, "log --format='%an <%ae>'"), Lines{"Env User <env@example.com>"});
}

TEST_F(Repository, WithoutGitOnPathOrAfterAFailedStepNoRepositoryIsMade) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  RunOptions missing;
  missing.path = pathWithout(scratch, {"git"});
  RunResult withoutGit = run(smallExpress, missing);
  EXPECT_EQ(withoutGit.exitStatus, 0) << withoutGit.out;
  EXPECT_NE(withoutGit.out.find("Es wurde kein Git-Repository angelegt: git ist nicht im PATH.\n" + smallSuccess),
            std::string::npos)
      << withoutGit.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));

  emptyWork(scratch);
  RunOptions failing;
  // Fails the install of express, one of the three backend commands, so the error count is 1.
  // Unlike a missing git, this gives status 1.
  failing.env = {"STANDIN_FAIL_MATCH=npm install --prefix backend express*"};
  RunResult failed = run(smallExpress, failing);
  EXPECT_EQ(failed.exitStatus, 1);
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
  // Made before the run, so it is taken for the user's own and kept; an empty directory is enough
  // for that.
  fs::create_directories(scratch.work / "frontend/.git");
  RunResult result = run({"-y", "-k", "b", "--name", "shop", "-s", "express", "--git"});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("Es wurde kein Git-Repository angelegt: frontend/.git ist ein Repository für sich, "
                            "dessen Dateien der erste Commit nicht aufnähme.\n"),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));
}

TEST_F(Repository, AGitCommandThatFailsLeavesNoHalfMadeRepository) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  // Has to come before the real git on the PATH. The script calls /usr/bin/git by its full path,
  // so it does not call itself.
  writeExecutable(scratch.bin / "git", failingGit);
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
    // The removal is the last command recorded, so nothing recorded runs after it.
    EXPECT_EQ(recordedCommands(scratch).back(), "rm -rf ./.git");
  }
}

TEST_F(Repository, AStopSignalDuringTheGitCommandsLeavesNoRepository) {
  writeFile(scratch.root / ".gitconfig", gitIdentity);
  writeExecutable(scratch.bin / "git", failingGit);
  // Outside the working directory, so that the marker cannot end up in the project.
  const fs::path marker = scratch.root / "marker";
  RunOptions options;
  // At add, init has already made the .git, so there is something to remove.
  options.env = {"GIT_STANDIN_SLEEP=add", "GIT_STANDIN_MARKER=" + marker.string()};
  options.args = smallExpress;
  Started started = startGeruest(scratch, "", options);
  // Without the wait the signal might come before init; the marker is written just before a sleep
  // of 30 seconds, in which the signal falls.
  waitForText(marker, "sleeping");
  ::kill(started.pid, SIGTERM);
  RunResult result = finishGeruest(started);
  // The tool removes the .git first and then still ends by the signal itself, not with an exit
  // status.
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_NE(result.out.find("Es wurde kein Git-Repository angelegt; das angefangene .git wurde wieder entfernt.\n" +
                            interruptedLine("SIGTERM")),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch.work / ".git"));
}

TEST_F(Repository, TheDryRunListsTheThreeCommandsLast) {
  RunResult dry = run({"-n", "-y", "-k", "a", "--name", "shop", "-s", "express", "--git", "shop"});
  EXPECT_EQ(dry.exitStatus, 0);
  EXPECT_TRUE(dry.out.ends_with(
      "  Befehl in shop: git init -q (nur nach einem Lauf ohne Fehler, wenn das Projektverzeichnis in keinem "
      "Git-Arbeitsbaum liegt und git Name und E-Mail-Adresse kennt)\n"
      "  Befehl in shop: git add -A\n"
      "  Befehl in shop: git commit -q -m 'Projektgerüst von geruest'\n"))
      << dry.out;
  // Not even the directory shop may have been made.
  EXPECT_TRUE(fs::is_empty(scratch.work));
}

}  // namespace
