// Faults of the file system and of the children, with the tool running as a
// user to whom permissions apply (root may write anywhere).

#include <gtest/gtest.h>

#include <unistd.h>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    user = unprivilegedUser();
    if (!user.whyNot.empty()) GTEST_SKIP() << user.whyNot;
    freshScratch();
  }
  void TearDown() override {
    if (!scratch.root.empty()) removeScratch(scratch);
  }
  // For each case of a table.
  void freshScratch() {
    TearDown();
    scratch = makeScratch();
    shareScratch(scratch, user);
    options = RunOptions{};
    options.wrapper = user.wrapper;
  }
  // Gives the path back to the tests' own user.
  void takeBack(const fs::path& path) {
    if (::chown(path.c_str(), ::geteuid(), ::getegid()) != 0) FAIL() << "cannot chown " << path;
  }
  RunResult run(const std::string& input) { return runGeruest(scratch, input, options); }

  // A directory of the user's own, as the tool would have made it.
  fs::path userDirectory(const fs::path& relative) {
    fs::path path = scratch.work;
    for (const fs::path& part : relative) {
      path /= part;
      fs::create_directory(path);
      handOver(path, user);
    }
    return path;
  }

  Unprivileged user;
  Scratch scratch;
  RunOptions options;
};

const std::string smallExpress = "a\nshop\nexpress\n\n";
std::string smallDialogue() { return menu + namePrompt + serverPrompt + portPrompt("Backend", 8800); }
const std::string expressCommands =
    "standin: npm init -y\n"
    "standin: " + expressInstall + "\n"
    "standin: " + expressDevTools + "\n";

// No write bits: the owner (if it is the user) cannot write, nor can anyone else but root.
void takeWriteAway(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TEST_F(Faults, WorkingDirectoryWhereNothingMayBeCreatedEndsWithStatusOneBeforeAnyCommand) {
  takeBack(scratch.work);  // the tests' own again
  takeWriteAway(scratch.work);

  RunResult result = run(smallExpress);
  EXPECT_EQ(result.out,
            smallDialogue() + smallStart + "Fehler beim Erstellen des statischen Verzeichnisses: mkdir backend: permission denied\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(recordedCommands(scratch).empty());
  EXPECT_TRUE(fs::is_empty(scratch.work));
}

TEST_F(Faults, MediumKindInAnUnwritableDirectoryStopsAtTheBackendAfterTheGenerator) {
  takeBack(scratch.work);
  takeWriteAway(scratch.work);

  RunResult result = run("b\nshop\nexpress\n\n\n\n");
  // The backend's lane, beside the frontend's, fails at once and shows its block then.
  EXPECT_TRUE(blockAndRest(result.out, "Fehler beim Erstellen des Backend-Verzeichnisses: mkdir backend: permission denied\n",
                           menu + namePrompt + serverPrompt + portPrompt("Backend", 8800) + portPrompt("nginx", 80) +
                               portPrompt("Frontend", 3000) + "Initialisiere ein mittleres Projekt...\n" +
                               "standin: npx --legacy-peer-deps create-react-app frontend --template "
                               "cra-template-pwa-typescript\n"
                               // the generator could make nothing: no frontend step runs, nor
                               // the edits of its files
                               "Die Schritte in frontend werden übersprungen: create-react-app hat keine "
                               "frontend/package.json angelegt.\n"));
  EXPECT_EQ(result.err.find("panic"), std::string::npos) << result.err;  // the stand-in's own complaints may stand there
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(recordedCommands(scratch).size(), 1u);
  EXPECT_TRUE(fs::is_empty(scratch.work));
}

TEST_F(Faults, ProjectFileInAnUnwritableDirectoryAbortsWithStatusTwoAndKeepsItsContent) {
  // The project files in the order they are written. A file is replaced by a
  // new one beside it, so the directory must take the new file: each case
  // takes that from one file's directory. The files before it are written,
  // those after it are not.
  const std::vector<std::string> projectFiles = {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",
                                                 "docker-compose.yml"};
  struct Case {
    std::size_t blocked;    // the file that cannot be written
    std::string directory;  // its directory, made unwritable
  };
  for (const Case& c : {Case{0, "backend"}, Case{1, "backend/src"}, Case{2, "."}}) {
    const std::string& blockedFile = projectFiles[c.blocked];
    SCOPED_TRACE("unwritable: " + c.directory);
    freshScratch();
    userDirectory("backend/src/static");
    // The stand-in's npm init rewrites the file it finds.
    writeFile(scratch.work / "backend/package.json", "{}\n");
    handOver(scratch.work / "backend/package.json", user);
    const fs::path file = scratch.work / blockedFile;
    writeFile(file, "earlier content\n");
    const fs::path directory = scratch.work / c.directory;
    takeBack(directory);
    takeWriteAway(directory);

    RunResult result = run(smallExpress);
    EXPECT_EQ(result.err, "panic: open " + blockedFile + ": permission denied\n");
    EXPECT_EQ(result.exitStatus, 2);
    // Named before the first command, as every file the run replaces.
    // backend/package.json gets its scripts through a file beside it too; that
    // edit is reported and counted, and the run goes on to the project files
    const std::string scripts = c.directory == "backend"
                                    ? "Fehler beim Eintragen der Skripte: backend/package.json: open backend/package.json: "
                                      "permission denied\n"
                                    : "";
    EXPECT_EQ(result.out, smallDialogue() + smallStart + "Ersetzt: " + blockedFile + "\n" + expressCommands + scripts);
    EXPECT_EQ(readFile(file), "earlier content\n");
    for (std::size_t i = 0; i < projectFiles.size(); ++i) {
      if (i == c.blocked) continue;
      EXPECT_EQ(fs::exists(scratch.work / projectFiles[i]), i < c.blocked) << projectFiles[i];
    }
    // The abort comes before the workspace defaults.
    EXPECT_FALSE(fs::exists(scratch.work / ".vscode"));
    EXPECT_FALSE(fs::exists(scratch.work / ".gitignore"));
    EXPECT_EQ(temporaryFiles(scratch.work), std::vector<std::string>{});
  }
}

TEST_F(Faults, ReadOnlyProjectFileIsReplacedAsACheckoutWouldAndKeepsItsMode) {
  // The directories are the user's; the files are not, and nobody may write them.
  userDirectory("backend/src/static");
  const std::vector<std::string> projectFiles = {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",
                                                 "docker-compose.yml"};
  for (const std::string& name : projectFiles) {
    writeFile(scratch.work / name, "earlier content\n");
    fs::permissions(scratch.work / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  RunResult result = run(smallExpress);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  for (const std::string& name : projectFiles) {
    EXPECT_NE(readFile(scratch.work / name), "earlier content\n") << name;
    EXPECT_EQ(fs::status(scratch.work / name).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
        << name;
  }
}

TEST_F(Faults, EditorFilesThatCannotBeWrittenOrLookedAtAreReportedInEnglishAndCountedAsFailed) {
  struct Case {
    std::string what;
    fs::perms vscodePermissions;  // for everyone
    std::string operation;        // what fails for each editor file
  };
  const Case cases[] = {
      {"no write permission", fs::perms(0555), "open"},
      // Whether the file exists cannot be learnt: that is no "exists".
      {"no search permission", fs::perms(0666), "stat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshScratch();
    fs::create_directory(scratch.work / ".vscode");
    fs::permissions(scratch.work / ".vscode", c.vscodePermissions);

    RunResult result = run(smallExpress);
    const std::string vscode = scratch.work.string() + "/.vscode";
    EXPECT_EQ(result.out, smallDialogue() + smallStart + expressCommands + "Error writing tasks.json: " + c.operation +
                              " " + vscode + "/tasks.json: permission denied\n" + "Error writing launch.json: " +
                              c.operation + " " + vscode + "/launch.json: permission denied\n" +
                              "Das Projekt wurde mit Fehlern erstellt: 2 Dateien konnten nicht geschrieben werden.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(fs::is_regular_file(scratch.work / ".gitignore"));
    EXPECT_TRUE(fs::is_regular_file(scratch.work / ".dockerignore"));
    fs::permissions(scratch.work / ".vscode", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(scratch.work / ".vscode"));
  }
}

TEST_F(Faults, PackageJSONThatCannotBeReplacedAbortsAndStaysAsGenerated) {
  options.env = {"STANDIN_CRA_READONLY=1"};
  RunResult result = run("b\nshop\nexpress\n\n\n\n");
  EXPECT_EQ(result.err, "panic: frontend/package.json: open frontend/package.json: permission denied\n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(readFile(scratch.work / "frontend/package.json").starts_with("{\n  \"name\": \"frontend\",\n"));
  EXPECT_EQ(readFile(scratch.work / "frontend/package.json").find("proxy"), std::string::npos);
  EXPECT_EQ(temporaryFiles(scratch.work), std::vector<std::string>{});
}

TEST_F(Faults, ChildEndedBySignalIsReportedAndTheRunGoesOn) {
  struct Case {
    std::string signal;
    std::string text;
  };
  for (const Case& c : {Case{"KILL", "signal: killed"}, Case{"TERM", "signal: terminated"}}) {
    SCOPED_TRACE(c.signal);
    freshScratch();
    options.env = {"STANDIN_KILL_MATCH=npm install --prefix backend express*", "STANDIN_KILL_SIGNAL=" + c.signal};

    RunResult result = run(smallExpress);
    EXPECT_EQ(result.out, smallDialogue() + smallStart +
                              "standin: npm init -y\n"
                              "standin: " + expressInstall + "\n"
                              "Fehler beim Ausführen des Befehls npm: " + c.text + "\n"
                              "standin: " + expressDevTools + "\n"
                              "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(recordedCommands(scratch).size(), 3u);
    EXPECT_TRUE(fs::exists(scratch.work / "docker-compose.yml"));
    EXPECT_TRUE(fs::exists(scratch.work / ".vscode/launch.json"));
  }
}

}  // namespace
