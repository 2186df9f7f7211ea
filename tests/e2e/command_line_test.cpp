// The command line: options that answer the dialogue's questions, usage
// errors, the target directory, the dry run and the next steps, run as the
// real binary with the stand-ins.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "harness.h"
#include "test_support.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

class CommandLine : public InScratch {
 protected:
  // The warnings for default ports in use are not what these tests look at.
  RunResult run(const Lines& args, const std::string& input = "", RunOptions options = {}) {
    options.args = args;
    RunResult result = runGeruest(scratch, input, options);
    result.out = withoutDefaultPortWarnings(result.out);
    return result;
  }
};

const std::string expressCommands =
    "standin: npm init -y\n"
    "standin: " + expressInstall + "\n"
    "standin: " + expressDevTools + "\n";
const std::string helpPointer = "Mehr dazu: geruest --help\n";

std::string smallNext(const std::string& backendDir, int port) {
  return "Nächste Schritte:\n"
         "  Backend starten:   cd " + backendDir + " && npm run dev\n"
         "  Im Browser öffnen: http://localhost:" + std::to_string(port) + "/\n";
}

TEST_F(CommandLine, EachOptionAnswersItsQuestionAndTheRestIsAsked) {
  struct Case {
    std::string what;
    Lines args;
    std::string input;
    std::string shown;  // the dialogue's part of standard output
  };
  const Case cases[] = {
      {"kind", {"--kind", "a"}, "shop\nexpress\n\n", namePrompt + serverPrompt + portPrompt("Backend", 8800)},
      {"kind by name", {"--kind=small"}, "shop\nexpress\n\n", namePrompt + serverPrompt + portPrompt("Backend", 8800)},
      {"name", {"--name", "shop"}, "a\nexpress\n\n", menu + serverPrompt + portPrompt("Backend", 8800)},
      {"server as the dialogue compares", {"-s", " Express "}, "a\nshop\n\n", menu + namePrompt + portPrompt("Backend", 8800)},
      {"backend port", {"--backend-port=+08800"}, "a\nshop\nexpress\n", menu + namePrompt + serverPrompt},
      {"everything", {"-k", "a", "--name=shop", "--server=express", "--backend-port", "8800"}, "", ""},
      {"bundled short options", {"-yk", "a", "--name", "shop", "-sexpress"}, "", ""},
      // The name the tool makes of it is said.
      {"a value that starts with a hyphen, in the option's word", {"-yka", "--name=-shop", "-sexpress"}, "",
       "Verwendet wird: shop\n"},
      {"yes takes the default port", {"-y", "-k", "a", "--name", "shop", "-s", "express"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    RunResult result = run(c.args, c.input);
    EXPECT_EQ(result.out, c.shown + smallStart + expressCommands + smallSuccess + smallNext("backend", 8800));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(readFile(at("docker-compose.yml")).find("traefik.http.routers.shop.rule"), std::string::npos);
  }
}

TEST_F(CommandLine, MediumPortsFromOptionsLandWhereTheyBelong) {
  RunResult result = run({"--kind", "b", "--backend-port", "8801", "--nginx-port", "8081", "--frontend-port", "3001"},
                         "shop\nfastify\n");
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_TRUE(result.out.starts_with(namePrompt + serverPrompt + "Initialisiere ein mittleres Projekt...\n"));
  EXPECT_NE(readFile(at("Dockerfile")).find("EXPOSE 8081"), std::string::npos);
  const std::string site = readFile(at("nginx/default.conf"));
  EXPECT_NE(site.find("    listen 8081;\n"), std::string::npos);
  EXPECT_NE(site.find("proxy_pass http://127.0.0.1:8801;"), std::string::npos);
  const std::string package = readFile(at("frontend/package.json"));
  EXPECT_NE(package.find("\"port\": 3001"), std::string::npos);
  EXPECT_NE(readFile(at("frontend/src/setupProxy.js")).find("target: 'http://localhost:8801',"), std::string::npos);
  EXPECT_NE(result.out.find("  Im Browser öffnen:  http://localhost:3001/\n"), std::string::npos) << result.out;
}

TEST_F(CommandLine, UsageErrorsExitWith64BeforeAnythingIsAskedRunOrWritten) {
  writeFile(scratch.root / "a-file", "");
  struct Case {
    Lines args;
    std::string line;  // the first line on standard error
  };
  const Case cases[] = {
      {{"--colour"}, "geruest: unbekannte Option „--colour“"},
      {{"-x"}, "geruest: unbekannte Option „-x“"},
      {{"--fr=vite"}, "geruest: mehrdeutige Option „--fr“; gemeint ist eine von --frontend, --frontend-port"},
      {{"--yes=1"}, "geruest: --yes nimmt keinen Wert"},
      {{"--kind"}, "geruest: --kind braucht einen Wert; erlaubt: a, b, c, small, medium, react-native"},
      {{"-s"}, "geruest: -s braucht einen Wert; erlaubt: express, fastify"},
      {{"--kind", "d"}, "geruest: ungültiger Wert „d“ für --kind; erlaubt: a, b, c, small, medium, react-native"},
      {{"--name", "My-App"},
       "geruest: ungültiger Wert „My-App“ für --name; erlaubt: Kleinbuchstaben, Ziffern und Bindestriche, höchstens 63 "
       "Zeichen"},
      {{"--name", std::string(64, 'a')},
       "geruest: ungültiger Wert „" + std::string(64, 'a') +
           "“ für --name; erlaubt: Kleinbuchstaben, Ziffern und Bindestriche, höchstens 63 Zeichen"},
      {{"--name=---"},
       "geruest: ungültiger Wert „---“ für --name; erlaubt: Kleinbuchstaben, Ziffern und Bindestriche, höchstens 63 "
       "Zeichen"},
      {{"--server", "koa"}, "geruest: ungültiger Wert „koa“ für --server; erlaubt: express, fastify"},
      {{"--frontend", "angular"}, "geruest: ungültiger Wert „angular“ für --frontend; erlaubt: cra, vite"},
      {{"--deploy", "swarm"}, "geruest: ungültiger Wert „swarm“ für --deploy; erlaubt: compose, kubernetes"},
      {{"-k", "c", "--deploy", "kubernetes"},
       "geruest: --deploy=kubernetes passt nicht zur Art c; --deploy gilt nur bei den Arten a und b"},
      {{"--backend-port", "0"}, "geruest: ungültiger Wert „0“ für --backend-port; erlaubt: eine Portnummer von 1 bis 65535"},
      {{"--nginx-port=65536"},
       "geruest: ungültiger Wert „65536“ für --nginx-port; erlaubt: eine Portnummer von 1 bis 65535"},
      {{"--frontend-port", "80a"},
       "geruest: ungültiger Wert „80a“ für --frontend-port; erlaubt: eine Portnummer von 1 bis 65535"},
      {{"one", "two"}, "geruest: nur ein VERZEICHNIS ist erlaubt, „two“ ist ein zweites"},
      {{"-k", "c", "--server", "express"},
       "geruest: --server=express passt nicht zur Art c; --server gilt nur bei den Arten a und b"},
      {{"-k", "c", "--backend-port", "8801"},
       "geruest: --backend-port=8801 passt nicht zur Art c; --backend-port gilt nur bei den Arten a und b"},
      {{"-k", "a", "--nginx-port", "81"}, "geruest: --nginx-port=81 passt nicht zur Art a; --nginx-port gilt nur bei der Art b"},
      {{"-k", "a", "--frontend-port", "3001"},
       "geruest: --frontend-port=3001 passt nicht zur Art a; --frontend-port gilt nur bei der Art b"},
      {{"-k", "react-native", "--frontend", "vite"},
       "geruest: --frontend=vite passt nicht zur Art c; --frontend gilt nur bei der Art b"},
      {{"-k", "a", "--frontend=cra"}, "geruest: --frontend=cra passt nicht zur Art a; --frontend gilt nur bei der Art b"},
      {{"--yes"}, "geruest: --yes beantwortet keine Frage ohne Standardwert; es fehlt --kind, --name"},
      {{"--yes", "--name", "shop"}, "geruest: --yes beantwortet keine Frage ohne Standardwert; es fehlt --kind"},
      {{"-y", "-k", "c"}, "geruest: --yes beantwortet keine Frage ohne Standardwert; es fehlt --name"},
      {{"-y", "-k", "b", "--name", "shop"},
       "geruest: --yes beantwortet keine Frage ohne Standardwert; es fehlt --server"},
      {{"-k", "b", "--backend-port", "8800", "--frontend-port", "8800"},
       "geruest: --frontend-port=8800 ist schon --backend-port=8800; die Ports von Backend, nginx und Frontend müssen "
       "verschieden sein"},
      {{"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend-port", "80"},
       "geruest: --frontend-port=80 ist schon der Standardport 80 von --yes für nginx; die Ports von Backend, nginx und "
       "Frontend müssen verschieden sein"},
      {{(scratch.root / "a-file").string()},
       "geruest: „" + (scratch.root / "a-file").string() +
           "“ ist kein Verzeichnis; erlaubt: ein Verzeichnis oder ein Pfad, den es noch nicht gibt"},
      {{(scratch.root / "a-file/shop").string()},
       "geruest: „" + (scratch.root / "a-file/shop").string() + "“: „" + (scratch.root / "a-file").string() +
           "“ ist kein Verzeichnis; erlaubt: ein Verzeichnis oder ein Pfad, den es noch nicht gibt"},
      // A value from the next word that starts with "-" is an option left
      // without its value far more often than a value.
      {{"--name", "-n", "-k", "a", "-s", "express", "-y"},
       "geruest: „--name -n“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --name=-n"},
      {{"-k", "-y"}, "geruest: „-k -y“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --kind=-y"},
      {{"-yk", "-n"}, "geruest: „-k -n“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --kind=-n"},
      {{"--na", "--yes"},
       "geruest: „--na --yes“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --name=--yes"},
      {{"--server", "-"}, "geruest: „--server -“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --server=-"},
      {{"--frontend", "--", "x"},
       "geruest: „--frontend --“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --frontend=--"},
      {{"--backend-port", "-1"},
       "geruest: „--backend-port -1“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --backend-port=-1"},
      {{"--nginx-port", "-80"},
       "geruest: „--nginx-port -80“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --nginx-port=-80"},
      {{"--frontend-port", "-h"},
       "geruest: „--frontend-port -h“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe --frontend-port=-h"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    RunResult result = run(c.args, "a\nshop\nexpress\n\n");
    EXPECT_EQ(result.err, c.line + "\n" + helpPointer);
    EXPECT_EQ(result.out, "");  // nothing asked
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_TRUE(recordedCommands(scratch).empty());
    EXPECT_TRUE(fs::is_empty(scratch.work));
  }
}

TEST_F(CommandLine, OptionThatDoesNotFitTheKindChosenAtTheMenuIsAUsageErrorRightAfterIt) {
  for (const std::string kind : {"a", "c"}) {
    SCOPED_TRACE(kind);
    RunResult result = run({"--nginx-port", "8081"}, kind + "\nshop\nexpress\n\n");
    EXPECT_EQ(result.out, menu);  // not even the name is asked
    EXPECT_EQ(result.err, "geruest: --nginx-port=8081 passt nicht zur Art " + kind +
                              "; --nginx-port gilt nur bei der Art b\n" + helpPointer);
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_TRUE(fs::is_empty(scratch.work));
  }
}

TEST_F(CommandLine, HelpAndVersionWinOverEverythingElse) {
  for (const Lines& args : {Lines{"--help"}, Lines{"-h"}, Lines{"--kind", "x", "-h", "a", "b"}, Lines{"-yh"}}) {
    RunResult result = run(args, "a\n");
    EXPECT_TRUE(result.out.starts_with("Aufruf: geruest [OPTION]... [VERZEICHNIS]\n")) << result.out;
    for (const char* option : {"--kind", "--name", "--server", "--frontend", "--backend-port", "--nginx-port",
                               "--frontend-port", "--yes", "--dry-run", "--help", "--version"}) {
      EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    // It fits a terminal of 80 columns; no character in it is wider than one.
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }), 79) << line;
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(fs::is_empty(scratch.work));
  }
  for (const Lines& args : {Lines{"--version"}, Lines{"-V", "--bogus"}}) {
    RunResult result = run(args);
    EXPECT_EQ(result.out, "geruest " GERUEST_VERSION "\n");
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(CommandLine, PortInUseFromAnOptionOrFromYesIsKeptWithAWarning) {
  HeldPort held;
  const std::string port = std::to_string(held.port);
  RunResult typed = run({"-k", "a", "--name", "shop", "-s", "express", "--backend-port", port});
  EXPECT_EQ(typed.out, "Port " + port + " ist bereits belegt.\n" + smallStart + expressCommands + smallSuccess +
                           smallNext("backend", held.port));
  EXPECT_EQ(typed.exitStatus, 0);
  EXPECT_NE(readFile(at("Dockerfile")).find("EXPOSE " + port), std::string::npos);

  // --yes probes the default too; the medium kind's defaults are distinct.
  emptyWork(scratch);
  RunResult defaults = run({"-y", "-k", "b", "--name", "shop", "-s", "express", "--nginx-port", port});
  EXPECT_TRUE(defaults.out.find("Port " + port + " ist bereits belegt.\n") != std::string::npos) << defaults.out;
  EXPECT_EQ(defaults.out.find("Möchtest du"), std::string::npos);
  EXPECT_EQ(defaults.exitStatus, 0);
}

TEST_F(CommandLine, DialoguePortIsRefusedWhenAnOptionHasItAlready) {
  RunResult result = run({"-k", "b", "--name", "shop", "-s", "express", "--nginx-port", "8800"}, "\n8802\n\n");
  EXPECT_TRUE(result.out.starts_with(portPrompt("Backend", 8800) +
                                     "Port 8800 ist schon für nginx gewählt. Bitte gib einen anderen Port ein.\n" +
                                     portPrompt("Backend", 8800) + portPrompt("Frontend", 3000)))
      << result.out;
  EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CommandLine, DirectoryIsMadeOnlyAfterTheDialogueAndEverythingHappensInIt) {
  // The input ends before the dialogue is complete: no directory.
  RunResult ended = run({"projects/shop"}, "a\nshop\n");
  EXPECT_EQ(ended.exitStatus, 1);
  EXPECT_TRUE(fs::is_empty(scratch.work));

  RunResult result = run({"projects/my shop", "-k", "a", "--name", "shop", "-s", "express", "-y"});
  EXPECT_EQ(result.out, smallStart + expressCommands + smallSuccess + smallNext("'projects/my shop/backend'", 8800));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(recordedCommands(scratch),
            (Lines{"npm init -y (in projects/my shop/backend)", expressInstall + " (in projects/my shop)",
                   expressDevTools + " (in projects/my shop)"}));
  std::map<std::string, std::string> found = snapshot(scratch.work);
  EXPECT_EQ(found.count("projects/my shop/Dockerfile"), 1u);
  EXPECT_EQ(found.count("projects/my shop/.vscode/tasks.json"), 1u);
  EXPECT_EQ(found.count("Dockerfile"), 0u);
  EXPECT_EQ(found.count(".gitignore"), 0u);

  // "--" ends the options: a directory may start with a hyphen.
  emptyWork(scratch);
  RunResult dashed = run({"-k", "c", "--name", "app", "--", "-app"});
  EXPECT_EQ(dashed.exitStatus, 0);
  EXPECT_TRUE(dashed.out.ends_with("  Metro starten: cd ./-app/MyReactNativeApp && npx react-native start\n"))
      << dashed.out;
  EXPECT_EQ(recordedCommands(scratch).size(), 1u);
  EXPECT_NE(recordedCommands(scratch)[0].find("(in -app)"), std::string::npos);
}

TEST_F(CommandLine, DirectoryThatCannotBeMadeIsRefusedBeforeTheFirstQuestion) {
  Unprivileged user = unprivilegedUser();
  writeFile(at("plain"), "");
  const std::string dangling = (scratch.root / "dangling").string();  // outside: the snapshot would follow it
  fs::create_symlink("nowhere", dangling);
  fs::create_directories(at("closed"));
  fs::permissions(at("closed"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string tooLong(300, 'n');
  struct Case {
    std::string directory;
    bool unprivileged;  // permissions apply
    int exitStatus;
    std::string out, err;
  };
  const std::string notADirectory = "“ ist kein Verzeichnis; erlaubt: ein Verzeichnis oder ein Pfad, den es noch nicht gibt\n";
  const Case cases[] = {
      {"plain/shop", false, 64, "", "geruest: „plain/shop“: „plain" + notADirectory + helpPointer},
      {dangling + "/shop", false, 64, "", "geruest: „" + dangling + "/shop“: „" + dangling + notADirectory + helpPointer},
      {"closed/new/shop", true, 1, "Fehler beim Erstellen des Projektverzeichnisses: mkdir closed/new: permission denied\n", ""},
      {"new/" + tooLong, false, 1,
       "Fehler beim Erstellen des Projektverzeichnisses: mkdir new/" + tooLong + ": file name too long\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    if (c.unprivileged && !user.whyNot.empty()) {
      ADD_FAILURE() << "cannot run unprivileged: " << user.whyNot;
      continue;
    }
    RunOptions options;
    if (c.unprivileged) {
      shareScratch(scratch, user);
      options.wrapper = user.wrapper;
    }
    const auto before = snapshot(scratch.work);
    RunResult result = run({c.directory}, "a\nshop\nexpress\n\n", options);  // nothing of it is asked
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_TRUE(recordedCommands(scratch).empty());
    EXPECT_EQ(snapshot(scratch.work), before);
  }
}

TEST_F(CommandLine, DirectoryThatFailsAfterTheDialogueLeavesNoDirectoryOfItsOwn) {
  // p/made/../late: "made" is made, then "late" turns out to be a file that
  // appeared while the dialogue waited.
  fs::create_directories(at("p"));
  RunOptions options;
  options.args = {"p/made/../late"};
  options.inputStaysOpen = true;
  Started started = startGeruest(scratch, "c\n", options);
  // The directory's name is the name question's default.
  const std::string prompt = namePromptWith("late");
  waitForText(started.outFile, menu + prompt);
  writeFile(at("p/late"), "in the way\n");
  if (::write(started.inputFd, "shop\n", 5) != 5) ADD_FAILURE() << "cannot answer";
  RunResult result = finishGeruest(started);
  EXPECT_EQ(result.out, menu + prompt + "Fehler beim Erstellen des Projektverzeichnisses: mkdir p/made/../late: not a directory\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(snapshot(at("p")), (std::map<std::string, std::string>{{"late", "f:in the way\n"}}));
  EXPECT_TRUE(recordedCommands(scratch).empty());
}

TEST_F(CommandLine, NextStepsAndDryRunNameTheDirectoryWhereAShellFindsIt) {
  // lnk/../proj lies beside the link's target for the kernel, but a shell's
  // cd reads it as ./proj; ../proj is read by a shell from its own idea of
  // the working directory. Both are named by their physical path.
  fs::create_directories(at("deep/target"));
  fs::create_symlink("deep/target", at("lnk"));
  fs::create_directories(at("inner"));
  const std::string physical = fs::canonical(scratch.work).string();
  struct Case {
    std::string directory;
    std::string workingDir;  // relative to the scratch's working directory
    std::string shown;       // the project directory as the lines name it
    std::string madeAt;
  };
  const Case cases[] = {
      {"lnk/../proj", "", physical + "/deep/proj", "deep/proj"},
      {"lnk/new/../../proj2", "", physical + "/deep/proj2", "deep/proj2"},
      {"../up", "inner", physical + "/up", "up"},
      // No link taken back: the name as given.
      {"lnk/sub/../proj3", "", "lnk/proj3", "deep/target/proj3"},
      {"inner/../proj4", "", "proj4", "proj4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const Lines args = {"-k", "a", "--name", "shop", "-s", "express", "-y", c.directory};
    RunOptions options;
    if (!c.workingDir.empty()) options.wrapper = {"/bin/sh", "-c", "cd " + c.workingDir + " && exec \"$0\" \"$@\""};
    Lines dryArgs = args;
    dryArgs.push_back("--dry-run");
    RunResult dry = run(dryArgs, "", options);
    EXPECT_NE(dry.out.find("  Befehl in " + c.shown + "/backend: npm init -y\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("  Datei neu: " + c.shown + "/Dockerfile\n"), std::string::npos) << dry.out;
    RunResult result = run(args, "", options);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with(smallNext(c.shown + "/backend", 8800))) << result.out;
    EXPECT_TRUE(fs::is_regular_file(at(c.madeAt + "/Dockerfile"))) << c.madeAt;
  }
}

TEST_F(CommandLine, OptionsAfterTheDirectoryAlsoWithPosixlyCorrect) {
  // GNU getopt would end the options at the first operand with
  // POSIXLY_CORRECT set; here the order is free whatever the environment.
  RunOptions options;
  options.env = {"POSIXLY_CORRECT=1"};
  RunResult result = run({"shop", "-k", "a", "--name", "shop", "-s", "express", "-y"}, "", options);
  EXPECT_EQ(result.out, smallStart + expressCommands + smallSuccess + smallNext("shop/backend", 8800));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(at("shop/Dockerfile")));
}

// The command lines of a dry run's plan, in the stand-in log's form.
Lines plannedCommands(const std::string& out) {
  Lines commands;
  std::istringstream in(out);
  const std::string marker = "Befehl in ";
  for (std::string line; std::getline(in, line);) {
    // one step further in under a lane's heading
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    if (!line.starts_with(marker)) continue;
    std::size_t colon = line.find(": ", marker.size());
    std::string dir = line.substr(marker.size(), colon - marker.size());
    if (dir.size() > 1 && dir.front() == '\'' && dir.back() == '\'') dir = dir.substr(1, dir.size() - 2);
    std::string command = line.substr(colon + 2);
    if (std::size_t note = command.find(" (nur wenn"); note != std::string::npos) command.resize(note);
    commands.push_back(dir == "." ? command : command + " (in " + dir + ")");
  }
  return commands;
}

TEST_F(CommandLine, DryRunChangesNothingAndListsTheCommandsTheRealRunMakes) {
  struct Case {
    Lines args;
  };
  const Case cases[] = {
      {{"-k", "a", "--name", "shop", "-s", "express", "-y"}},
      {{"-k", "a", "--name", "shop", "-s", "fastify", "-y"}},
      {{"-k", "b", "--name", "shop", "-s", "express", "-y"}},
      {{"-k", "b", "--name", "shop", "-s", "fastify", "-y", "sub/dir"}},
      {{"-k", "a", "--name", "shop", "-s", "express", "-y", "my shop"}},
      {{"-k", "b", "--name", "shop", "-s", "express", "--frontend", "vite", "-y"}},
      {{"-k", "c", "--name", "shop"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    emptyWork(scratch);
    Lines dryArgs = c.args;
    dryArgs.push_back("--dry-run");
    RunResult dry = run(dryArgs);
    EXPECT_EQ(dry.exitStatus, 0) << dry.err;
    EXPECT_TRUE(dry.out.starts_with("Probelauf: nichts wird angelegt, geschrieben oder ausgeführt.")) << dry.out;
    EXPECT_EQ(dry.out.find("Nächste Schritte"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(scratch.work));
    EXPECT_TRUE(recordedCommands(scratch).empty());
    Lines planned = plannedCommands(dry.out);
    ASSERT_FALSE(planned.empty()) << dry.out;

    RunResult real = run(c.args);
    EXPECT_EQ(real.exitStatus, 0) << real.out << real.err;
    // Each lane in the order the dry run lists it.
    EXPECT_EQ(byLane(recordedCommands(scratch)), planned) << dry.out;
  }
}

TEST_F(CommandLine, DryRunTellsNewFromReplacedFromKept) {
  fs::create_directories(at("backend/src/static"));
  writeFile(at("Dockerfile"), "mine\n");
  writeFile(at(".gitignore"), "mine\n");
  const auto before = snapshot(scratch.work);
  // --overwrite: with --yes alone the run would refuse to replace the Dockerfile.
  RunResult dry = run({"-n", "-k", "a", "--name", "shop", "-s", "express", "-y", "--overwrite"});
  EXPECT_EQ(dry.exitStatus, 0);
  for (const std::string line : {"  Verzeichnis bleibt: backend/src/static\n", "  Datei ersetzt: Dockerfile\n",
                                 "  Datei neu: docker-compose.yml\n", "  Datei bleibt: .gitignore\n",
                                 "  Datei neu: .dockerignore\n", "  Datei neu: backend/src/static/index.html\n",
                                 "  Datei neu: backend/src/static/style.css\n",
                                 "  Befehl in backend: npm init -y\n",
                                 "  Datei bearbeitet: backend/package.json (scripts dev, build, start, test, lint)\n"}) {
    EXPECT_NE(dry.out.find(line), std::string::npos) << line << dry.out;
  }
  EXPECT_EQ(snapshot(scratch.work), before);
  EXPECT_TRUE(recordedCommands(scratch).empty());

  // the medium kind's container files, each in a directory of its own
  RunResult medium = run({"-n", "-k", "b", "--name", "shop", "-s", "fastify", "-y", "--overwrite"});
  EXPECT_EQ(medium.exitStatus, 0);
  EXPECT_EQ(test_support::firstOutOfOrder(
                medium.out, {"  Datei bearbeitet: backend/package.json (scripts dev, build, start, test, lint)\n",
                             "  Datei ersetzt: Dockerfile\n", "  Verzeichnis neu: nginx\n", "  Datei neu: nginx/default.conf\n",
                             "  Verzeichnis neu: docker\n", "  Datei neu: docker/start.sh\n"}),
            "")
      << medium.out;
  EXPECT_EQ(snapshot(scratch.work), before);
}

TEST_F(CommandLine, YesNeverReadsStandardInput) {
  // Answers that the dialogue would reject, or take for other choices.
  RunResult result = run({"-y", "-k", "a", "--name", "shop", "-s", "express"}, "b\nother\nfastify\n9999\n");
  EXPECT_EQ(result.out, smallStart + expressCommands + smallSuccess + smallNext("backend", 8800));
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
