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
// A function: the harness's texts are not yet built while this file's globals are.
std::string smallDialogue() { return menu + namePrompt + serverPrompt + portPrompt("Backend", 8800); }
const std::string smallStart = "Initialisiere ein kleines Webprojekt...\n";
const std::string expressCommands =
    "standin: npm init -y\n"
    "standin: npm install --prefix backend express dotenv @types/express @types/dotenv\n"
    "standin: npm install --prefix backend --save-dev nodemon typescript@5 ts-node\n";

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

TEST_F(Faults, MediumKindInAnUnwritableDirectoryStopsAtTheBackendAfterTheFrontendSteps) {
  takeBack(scratch.work);
  takeWriteAway(scratch.work);

  RunResult result = run("b\nshop\nexpress\n\n\n\n");
  EXPECT_EQ(result.out, menu + namePrompt + serverPrompt + portPrompt("Backend", 8800) + portPrompt("nginx", 80) +
                            portPrompt("Frontend", 3000) + "Initialisiere ein mittleres Projekt...\n" +
                            "standin: npx --legacy-peer-deps create-react-app frontend --template cra-template-pwa-typescript\n"
                            // the generator could make nothing: there is no repository of its own to remove
                            "frontend/.git wird nicht entfernt: der Generator hat es nicht angelegt.\n"
                            "standin: npm install --prefix frontend react@18 react-dom@18\n"
                            "Fehler beim Erstellen des Backend-Verzeichnisses: mkdir backend: permission denied\n");
  EXPECT_EQ(result.err.find("panic"), std::string::npos) << result.err;  // the stand-in's own complaints may stand there
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(recordedCommands(scratch).size(), 2u);
  EXPECT_TRUE(fs::is_empty(scratch.work));
}

TEST_F(Faults, UnwritableProjectFileAbortsWithStatusTwoAndKeepsItsContent) {
  // The project files in the order they are written; each case makes one of
  // them unwritable: those before it are written, those after it are not.
  const std::vector<std::string> projectFiles = {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",
                                                 "docker-compose.yml"};
  for (std::size_t blocked = 0; blocked < projectFiles.size(); ++blocked) {
    SCOPED_TRACE("unwritable: " + projectFiles[blocked]);
    freshScratch();
    userDirectory("backend/src/static");
    const fs::path file = scratch.work / projectFiles[blocked];
    writeFile(file, "earlier content\n");
    takeWriteAway(file);

    RunResult result = run(smallExpress);
    EXPECT_EQ(result.err, "panic: open " + projectFiles[blocked] + ": permission denied\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, smallDialogue() + smallStart + expressCommands);  // no success line
    EXPECT_EQ(readFile(file), "earlier content\n");
    for (std::size_t i = 0; i < projectFiles.size(); ++i) {
      if (i == blocked) continue;
      EXPECT_EQ(fs::exists(scratch.work / projectFiles[i]), i < blocked) << projectFiles[i];
    }
    // The abort comes before the workspace defaults.
    EXPECT_FALSE(fs::exists(scratch.work / ".vscode"));
    EXPECT_FALSE(fs::exists(scratch.work / ".gitignore"));
  }
}

TEST_F(Faults, VscodeThatCannotBeCreatedIsReportedInEnglishAndCountedAsFailed) {
  // The project's own entries exist and are the user's; the working directory
  // itself takes nothing new.
  userDirectory("backend/src/static");
  for (const char* name : {"Dockerfile", "docker-compose.yml"}) {
    writeFile(scratch.work / name, "old\n");
    handOver(scratch.work / name, user);
  }
  takeBack(scratch.work);
  takeWriteAway(scratch.work);

  RunResult result = run(smallExpress);
  const std::string dir = scratch.work.string();
  EXPECT_EQ(result.out, smallDialogue() + smallStart + expressCommands +
                            "Error creating .vscode directory: mkdir " + dir + "/.vscode: permission denied\n"
                            "Error writing .gitignore: open " + dir + "/.gitignore: permission denied\n"
                            "Error writing .dockerignore: open " + dir + "/.dockerignore: permission denied\n"
                            "Error writing tasks.json: open " + dir + "/.vscode/tasks.json: no such file or directory\n"
                            "Error writing launch.json: open " + dir + "/.vscode/launch.json: no such file or directory\n"
                            "Das Projekt wurde mit Fehlern erstellt: 4 Dateien konnten nicht geschrieben werden.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(readFile(scratch.work / "Dockerfile"), "old\n");
  EXPECT_NE(readFile(scratch.work / "docker-compose.yml"), "old\n");
  EXPECT_TRUE(fs::exists(scratch.work / "backend/tsconfig.json"));
  EXPECT_FALSE(fs::exists(scratch.work / ".vscode"));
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
                              "standin: npm install --prefix backend express dotenv @types/express @types/dotenv\n"
                              "Fehler beim Ausführen des Befehls npm: " + c.text + "\n"
                              "standin: npm install --prefix backend --save-dev nodemon typescript@5 ts-node\n"
                              "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(recordedCommands(scratch).size(), 3u);
    EXPECT_TRUE(fs::exists(scratch.work / "docker-compose.yml"));
    EXPECT_TRUE(fs::exists(scratch.work / ".vscode/launch.json"));
  }
}

}  // namespace
