// Menu choice a, run as the real binary with stand-in npm.

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Feeds piped answers to the real binary in a scratch directory and checks what it leaves there:
// output, exit status, npm commands and files. The tests lay out scratch.work first, call run,
// then compare the output with texts joined from the constants below and the files with exact
// content, structure or mode. Tests that loop over cases clear scratch.work before each one,
// because a file left by one case would change what the next run replaces or keeps.
class SmallWebProject : public InScratch {
 protected:
  // Leaves the working directory as it finds it, so a test can put files there before the run, or
  // run twice and see what the second run does to the first one's files.
  RunResult run(const std::string& input, const RunOptions& options = {}) { return runGeruest(scratch, input, options); }
};

// Answers in the order of the questions: kind a, the name shop, the server, and an empty line that
// accepts the offered port. input("express") is "a\nshop\nexpress\n\n", which gives port 8800.
std::string input(const std::string& server) { return "a\nshop\n" + server + "\n\n"; }

// The prompts follow each other without line breaks from the answers, since piped input is not
// echoed. Tests compare the whole output, so this has to be its exact beginning.
const std::string dialogue = menu + namePrompt + serverPrompt + portPrompt("Backend", 8800);
// Ends a run without failures. The address holds the default port, so this text fits runs answered
// by input(), not those that choose another port.
const std::string success = smallSuccess +
                            "Nächste Schritte:\n"
                            "  Backend starten:   cd backend && npm run dev\n"
                            "  Im Browser öffnen: http://localhost:8800/\n";

// In the form of the command log: a command run in a subdirectory has " (in backend)" after it,
// while the installs reach the same directory through --prefix. The order counts, as the lists are
// compared element by element.
const Lines expressCommands = {"npm init -y (in backend)", expressInstall, expressDevTools};
const Lines fastifyCommands = {
    "npm init -y (in backend)",
    fastifyInstall,
    "npm install --prefix backend @fastify/static @fastify/compress",
    fastifyDevTools,
};

// What the stand-in prints for each command line (without where it ran).
std::string standinLines(const Lines& commands) {
  std::string out;
  // Cuts the directory note, so "npm init -y (in backend)" becomes "standin: npm init -y". Where
  // there is no note, find returns npos and substr keeps the whole line.
  for (const std::string& line : commands) out += "standin: " + line.substr(0, line.find(" (in ")) + "\n";
  return out;
}

// The order is that of the document, because Json is ordered_json; the plain nlohmann::json would
// sort the keys and hide a wrong order.
Lines keysOf(const Json& object) {
  Lines keys;
  for (auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// A text that does not parse fails the test with the parser's message and the text itself, but
// does not throw. The empty object lets the remaining checks run: [] on a missing key of a
// non-const object adds null, which then compares unequal.
Json parseJson(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << text;
    return Json::object();
  }
}

// Takes off one pair of double quotes, so "10m" with and without them compare equal. The size
// check keeps a lone quote, which is front and back at once, from being cut. Single quotes and
// escapes stay as they are.
std::string unquote(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The block structure of a simple YAML document as "a.b.c=value" and
// "a.b[]=item" lines, from its indentation: enough to see that every key
// stands where it belongs.
Lines yamlEntries(const std::string& text) {
  // A key whose nested block may still go on, with the column it starts in.
  struct Open {
    std::size_t indent;
    std::string key;
  };
  // The ancestors of the current line, outermost first. Indents grow strictly from bottom to top,
  // because keys at the same or a deeper indent are popped before a new one is pushed.
  std::vector<Open> open;
  Lines entries;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t indent = line.find_first_not_of(' ');
    // An empty line has no indentation to judge by and must not close a block. The compose file's
    // leading line break is skipped here.
    if (indent == std::string::npos) continue;
    std::string content = line.substr(indent);
    while (!open.empty() && open.back().indent >= indent) open.pop_back();
    // What is still open after the popping is the line's parent path. With "services:" at 0,
    // "shop:" at 2 and "image: shop" at 4, the path is "services.shop" and the entry
    // "services.shop.image=shop". A following "networks:" at 0 pops both keys and starts again
    // from an empty path.
    std::string path;
    for (const Open& o : open) path += (path.empty() ? "" : ".") + o.key;
    // Tested before the colon, so that an item stays whole even if it contains ": ". An item must
    // be indented deeper than its key; at the same indent the key would already have been popped
    // and be missing from the path.
    if (content.starts_with("- ")) {
      entries.push_back(path + "[]=" + unquote(content.substr(2)));
      continue;
    }
    // Needs the space after the colon, so a colon inside a value such as an address does not split
    // it. The first match ends the key.
    std::size_t colon = content.find(": ");
    if (colon != std::string::npos) {
      entries.push_back(path + (path.empty() ? "" : ".") + unquote(content.substr(0, colon)) + "=" +
                        unquote(content.substr(colon + 2)));
    } else if (content.ends_with(':')) {
      // A key without a value gives no entry of its own; it shows up in the paths of the lines
      // below it.
      open.push_back({indent, unquote(content.substr(0, content.size() - 1))});
    } else {
      entries.push_back(path + "?" + content);  // shows up as a mismatch
    }
  }
  return entries;
}

// Uses lstat, so a link would be judged itself and not by its target. The mask drops the file type
// and keeps the permission bits together with setuid, setgid and sticky. The struct starts zeroed,
// so a path that cannot be looked up reads as mode 0.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

}  // namespace

TEST_F(SmallWebProject, ExpressRunsThreeCommandsAndWritesTheProject) {
  RunResult result = run(input("express"));
  // The whole output is compared, so an extra notice, such as an "Ersetzt:" line in an empty
  // directory, fails the test as much as a missing one.
  EXPECT_EQ(result.out, dialogue + smallStart + standinLines(expressCommands) + success);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(recordedCommands(scratch), expressCommands);

  // The map sorts by path in byte order, so the expected list does too: names with a leading dot
  // first, then capitals, then small letters. A new generated file has to be entered at its sorted
  // place.
  std::map<std::string, std::string> entries = snapshot(scratch.work);
  Lines paths;
  for (const auto& [path, content] : entries) paths.push_back(path);
  // npm init ran inside backend/: no package.json in the project root.
  EXPECT_EQ(paths, (Lines{".dockerignore", ".gitignore", ".vscode", ".vscode/launch.json", ".vscode/tasks.json",
                          "Dockerfile", "README.md", "backend", "backend/.env.example", "backend/eslint.config.mjs",
                          "backend/package.json", "backend/src", "backend/src/index.ts",
                          "backend/src/static", "backend/src/static/index.html",
                          "backend/src/static/style.css", "backend/test",
                          "backend/test/index.test.ts", "backend/tsconfig.json", "docker-compose.yml"}));
  EXPECT_TRUE(file("backend/src/index.ts").starts_with("import express, { NextFunction, Request, Response } from 'express';"));
  // The wildcard form of Express 5, where a wildcard needs a name; the braces make it match "/" as
  // well.
  EXPECT_NE(file("backend/src/index.ts").find("app.get('/{*path}'"), std::string::npos);

  // npm init's package.json with the three scripts beside its own, in one write
  Json package = parseJson(file("backend/package.json"));
  // in npm's form: npm init's order, the new ones after its own, "&&" as it is, a line break at the end
  EXPECT_EQ(keysOf(package), (Lines{"name", "version", "scripts"}));
  EXPECT_EQ(keysOf(package["scripts"]), (Lines{"test", "dev", "build", "start", "lint"}));
  EXPECT_EQ(package["scripts"]["lint"], "eslint .");
  EXPECT_NE(file("backend/package.json").find("\n    \"build\": \"tsc && node -e "), std::string::npos);
  EXPECT_TRUE(file("backend/package.json").starts_with("{\n  \"name\": \"backend\",\n  \"version\": \"1.0.0\",\n"));
  EXPECT_TRUE(file("backend/package.json").ends_with("\n  }\n}\n"));
  EXPECT_EQ(package["scripts"]["dev"], "nodemon --watch src --ext ts,json --exec ts-node src/index.ts");
  EXPECT_EQ(package["scripts"]["start"], "node dist/index.js");
  // the compiled entry serves dist/static: the build puts the site there, with node, in any shell
  EXPECT_EQ(package["scripts"]["build"],
            "tsc && node -e \"const fs = require('fs'); fs.rmSync('dist/static', { recursive: true, force: true }); "
            "fs.cpSync('src/static', 'dist/static', { recursive: true });\"");
  // npm init's failing placeholder gives way to the sample test, run as the editor's test configuration runs it
  EXPECT_EQ(package["scripts"]["test"], "node -r ts-node/register --test test/index.test.ts");
  EXPECT_EQ(package["name"], "backend");
}

TEST_F(SmallWebProject, FastifyRunsFourCommandsAndWritesItsEntryPoint) {
  RunResult result = run(input("fastify"));
  EXPECT_EQ(result.out, dialogue + smallStart + standinLines(fastifyCommands) + success);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(recordedCommands(scratch), fastifyCommands);
  std::string index = file("backend/src/index.ts");
  EXPECT_TRUE(index.starts_with("import fastify, { FastifyError, FastifyReply, FastifyRequest } from 'fastify';"));
  EXPECT_NE(index.find("parseInt(process.env.PORT || '', 10)"), std::string::npos);
  // Fastify listens on localhost by default, which a port published from a container cannot reach.
  EXPECT_NE(index.find("host: '0.0.0.0'"), std::string::npos);
}

TEST_F(SmallWebProject, FirstPageNamesTheProjectAndIsNeverReplaced) {
  // The doubled hyphen shows that the page carries the name as the tool uses it, my-shop, and not
  // as it was typed.
  RunResult result = run("a\nmy--shop\nexpress\n\n");
  ASSERT_EQ(result.exitStatus, 0) << result.out;
  std::string page = file("backend/src/static/index.html");
  EXPECT_TRUE(page.starts_with("<!doctype html>")) << page;
  EXPECT_NE(page.find("<title>my-shop</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h1>my-shop</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("backend/src/static/"), std::string::npos);
  // No inline style or script (the server's security policy refuses them):
  // its one other file is the stylesheet the run writes beside it, linked
  // absolutely, so that it loads at every path that answers with the page.
  EXPECT_EQ(page.find("<style"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find(" style="), std::string::npos);
  // First and last position are the same, so there is at most one href; the next check says which
  // one it is.
  EXPECT_EQ(page.find("href="), page.rfind("href="));
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"/style.css\">"), std::string::npos) << page;
  for (const char* reference : {"src=", "url("}) EXPECT_EQ(page.find(reference), std::string::npos) << reference;
  EXPECT_NE(file("backend/src/static/style.css").find("body {"), std::string::npos);

  writeFile(at("backend/src/static/index.html"), "<p>my own site</p>\n");
  writeFile(at("backend/src/static/style.css"), "p { color: red; }\n");
  // Another name and another server than in the first run: a page written anew would say shop, so
  // a replacement could not go unnoticed.
  RunResult again = run(input("fastify"));
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(file("backend/src/static/index.html"), "<p>my own site</p>\n");
  EXPECT_EQ(file("backend/src/static/style.css"), "p { color: red; }\n");
}

TEST_F(SmallWebProject, FilesCarryTheChosenPortAndTheirStructure) {
  // Keeps the port occupied until the test ends. The tool therefore asks one more question after
  // the port, which the "j" in the input answers.
  HeldPort held;  // a port in use, taken all the same
  const std::string port = std::to_string(held.port);
  // The mask belongs to the process and passes to the child, so with 0 the files get exactly the
  // modes the tool asks for. It is set back before the ASSERT, which could leave the test and
  // carry the 0 into later ones.
  mode_t oldMask = ::umask(0);
  RunResult result = run("a\nshop\nexpress\n" + port + "\nj\n");
  ::umask(oldMask);
  ASSERT_EQ(result.exitStatus, 0) << result.out;

  Json tsconfig = parseJson(file("backend/tsconfig.json"));
  EXPECT_EQ(keysOf(tsconfig), (Lines{"compilerOptions", "include", "exclude"}));
  EXPECT_EQ(keysOf(tsconfig["compilerOptions"]),
            (Lines{"target", "lib", "module", "strict", "esModuleInterop", "skipLibCheck",
                   "forceConsistentCasingInFileNames", "outDir", "rootDir"}));

  std::string index = file("backend/src/index.ts");
  // The port stands twice, once for the compiled and once for the development case, so both places
  // have to follow the answer.
  EXPECT_NE(index.find("parseInt(process.env.PORT || '') || " + port + " : " + port + ";"), std::string::npos) << index;

  EXPECT_NE(file("Dockerfile").find("\nEXPOSE " + port + "\n"), std::string::npos);
  EXPECT_NE(file("Dockerfile").find("\nCOPY --from=build /usr/src/app/backend/dist ./dist\n"), std::string::npos);
  EXPECT_NE(file("Dockerfile").find("(process.env.PORT || " + port + ")"), std::string::npos);

  std::string compose = file("docker-compose.yml");
  EXPECT_TRUE(compose.starts_with("\n"));
  // Entry by entry and in order, so a key that slipped one level in or out changes its path and
  // fails, even though the text would still contain it.
  EXPECT_EQ(yamlEntries(compose), (Lines{
                                      "services.shop.build.context=.",
                                      "services.shop.build.dockerfile=Dockerfile",
                                      "services.shop.image=shop",
                                      "services.shop.restart=unless-stopped",
                                      "services.shop.init=true",
                                      "services.shop.stop_grace_period=10s",
                                      "services.shop.logging.driver=json-file",
                                      "services.shop.logging.options.max-size=10m",
                                      "services.shop.logging.options.max-file=3",
                                      "services.shop.networks[]=Backend",
                                      "services.shop.labels[]=traefik.enable=true",
                                      "services.shop.labels[]=traefik.http.routers.shop.rule=Host(`shop.example.com`)",
                                      "services.shop.labels[]=traefik.http.routers.shop.entrypoints=websecure,publicwebsecure",
                                      "services.shop.labels[]=traefik.http.services.shop.loadbalancer.server.port=" + port,
                                      "services.shop.labels[]=traefik.http.routers.shop.service=shop",
                                      "services.shop.labels[]=traefik.http.routers.shop.tls.certresolver=myresolver",
                                      "services.shop.labels[]=traefik.http.middlewares.shop-headers.headers.stsSeconds=31536000",
                                      "services.shop.labels[]=traefik.http.middlewares.shop-headers.headers.stsIncludeSubdomains=true",
                                      "services.shop.labels[]=traefik.http.middlewares.shop-compress.compress=true",
                                      "services.shop.labels[]=traefik.http.routers.shop.middlewares=shop-headers,shop-compress",
                                      "networks.Backend.external=true",
                                  }));

  Json tasks = parseJson(file(".vscode/tasks.json"));
  EXPECT_EQ(keysOf(tasks), (Lines{"version", "tasks", "inputs"}));
  Lines labels;
  // A task without a label becomes "?" and shows as a mismatch in the list, where [] or at() would
  // fail less clearly.
  for (const Json& task : tasks["tasks"]) labels.push_back(task.value("label", "?"));
  EXPECT_EQ(labels, (Lines{"Kill" + port, "Install Backend Dependencies", "Start Backend", "Lint Backend",
                           "Docker Build", "Terminate All Tasks"}));
  // Index 0 is the kill task and index 2 below is "Start Backend"; both rest on the label order
  // checked just above.
  EXPECT_EQ(tasks["tasks"][0]["linux"]["command"], "fuser -k " + port + "/tcp");
  // The editor takes a background task as ready once its output matches this pattern, so it has to
  // agree with what the server prints when it starts.
  EXPECT_EQ(tasks["tasks"][2]["problemMatcher"]["background"]["endsPattern"], "läuft");

  Json launch = parseJson(file(".vscode/launch.json"));
  EXPECT_EQ(keysOf(launch), (Lines{"version", "configurations"}));
  EXPECT_EQ(launch["configurations"][1]["name"], "Debug Backend");

  EXPECT_EQ(file(".gitignore"),
            "\n**/.env\n**/.env.*\n!**/.env.example\nbackend/node_modules\nfrontend/node_modules\nbackend/dist\n"
            "frontend/build\nfrontend/dist\n.vscode/*\n!.vscode/tasks.json\n!.vscode/launch.json\n.idea\n.DS_Store\n");
  // secrets, the repository, dependencies and builds of this machine stay
  // out of the build context; the frontend's production settings, no
  // secrets, come in, and the local overrides stay out after that exception
  EXPECT_EQ(file(".dockerignore"),
            "\n**/.env\n**/.env.*\n!frontend/.env.production\n**/.env.*.local\n**/*.pem\n**/*.key\n.git\n"
            "**/node_modules\nbackend/dist\nfrontend/build\nfrontend/dist\n.vscode\n.idea\n**/.DS_Store\n"
            "**/npm-debug.log*\n");

  // The difference between 0644 and 0666 shows only under an empty mask: with 027, for example,
  // both end up as 0640.
  const std::map<std::string, mode_t> modes = {
      {"backend/src/static", 0755}, {".vscode", 0755},           {"backend/tsconfig.json", 0644},
      {"Dockerfile", 0644},         {".gitignore", 0644},        {".dockerignore", 0644},
      {".vscode/tasks.json", 0666}, {".vscode/launch.json", 0666},
  };
  for (const auto& [path, mode] : modes) EXPECT_EQ(modeOf(at(path)), mode) << path;
}

TEST_F(SmallWebProject, ProjectFilesAreReplacedWhileWorkspaceDefaultsAreKept) {
  fs::create_directories(at("backend/src"));
  fs::create_directories(at(".vscode"));
  // Longer than any of the files that replace it (index.ts, the largest measured in these tests,
  // has about 3200 bytes), so writing over the old file without truncating it would leave a tail
  // of '#'.
  const std::string longOld(5000, '#');
  for (const std::string path : {"Dockerfile", "docker-compose.yml", "backend/tsconfig.json", "backend/src/index.ts"}) {
    writeFile(at(path), longOld);
  }
  // From here on come the files that belong to the user once they exist. They are kept, and the
  // output below does not name them among the replaced ones.
  writeFile(at(".gitignore"), "mine\n");
  writeFile(at(".vscode/tasks.json"), "my tasks");
  writeFile(at("README.md"), "my readme\n");
  writeFile(at("backend/.env.example"), "MINE=1\n");

  RunResult result = run(input("fastify"));
  // The answers are piped: each replaced file is named before the first command.
  EXPECT_EQ(result.out, dialogue + smallStart +
                            "Ersetzt: backend/tsconfig.json\nErsetzt: backend/src/index.ts\nErsetzt: Dockerfile\n"
                            "Ersetzt: docker-compose.yml\n" +
                            standinLines(fastifyCommands) + success);
  EXPECT_EQ(file("Dockerfile").substr(0, 13), "# Build-Phase");
  // Looks for eleven '#' in a row, since a single one also starts the Dockerfile's own comments.
  EXPECT_EQ(file("Dockerfile").find('#' + std::string(10, '#')), std::string::npos);  // no old tail
  EXPECT_TRUE(file("docker-compose.yml").starts_with("\nservices:\n"));
  EXPECT_TRUE(file("backend/tsconfig.json").starts_with("{"));
  EXPECT_TRUE(file("backend/src/index.ts").starts_with("import fastify"));
  EXPECT_EQ(file(".gitignore"), "mine\n");
  EXPECT_EQ(file(".vscode/tasks.json"), "my tasks");
  EXPECT_EQ(file("README.md"), "my readme\n");
  EXPECT_EQ(file("backend/.env.example"), "MINE=1\n");
  // Keeping one default does not stop the others: .dockerignore and launch.json were missing, so
  // they are still created beside the kept files.
  EXPECT_TRUE(file(".dockerignore").starts_with("\n**/.env\n"));
  EXPECT_TRUE(file(".vscode/launch.json").starts_with("{"));
}

TEST_F(SmallWebProject, BlockedStaticDirectoryEndsWithStatusOneBeforeAnyCommand) {
  struct Case {
    std::string plainFile;
    std::string blocked;  // the component the message names
  };
  const Case cases[] = {{"backend", "backend"}, {"backend/src", "backend/src"}, {"backend/src/static", "backend/src/static"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plainFile);
    fs::remove_all(scratch.work);
    // Creates what lies above the plain file. For "backend" that is scratch.work itself, which the
    // line before has removed.
    fs::create_directories(at(c.plainFile).parent_path());
    writeFile(at(c.plainFile), "plain");
    // The log lies outside the removed directory, so it is emptied by hand; otherwise commands of
    // an earlier case would count here.
    writeFile(scratch.log, "");
    std::map<std::string, std::string> before = snapshot(scratch.work);

    RunResult result = run(input("express"));
    EXPECT_EQ(result.out,
              dialogue + smallStart + "Fehler beim Erstellen des statischen Verzeichnisses: mkdir " + c.blocked + ": not a directory\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(recordedCommands(scratch).empty());
    // Nothing may have been created before the failure, not even a directory beside the blocked
    // one.
    EXPECT_EQ(snapshot(scratch.work), before);
  }
}

TEST_F(SmallWebProject, FailedCommandsAreCountedAndEverythingIsStillWritten) {
  struct Case {
    std::string what;
    RunOptions options;
    std::string failures;  // the command runner's lines, in order
    std::string summary;
  };
  RunOptions missing;
  // A search path without npm, so that starting the command fails, as opposed to a command that
  // starts and ends with an error.
  missing.path = "/nonexistent";
  RunOptions oneFails;
  // The star covers the rest of the command line. The pattern fits the plugin install alone, so
  // the installs before and after it have to succeed.
  oneFails.env = {"STANDIN_FAIL_MATCH=npm install --prefix backend @fastify/static*", "STANDIN_FAIL_STATUS=3"};
  RunOptions initFails;
  initFails.env = {"STANDIN_FAIL_MATCH=npm init*"};
  const std::string notFound = "Fehler beim Ausführen des Befehls npm: exec: \"npm\": executable file not found in $PATH\n";
  // Without the package.json of npm init there is nothing to put the scripts in: one line, counted.
  const std::string noPackage =
      "Fehler beim Eintragen der Skripte: backend/package.json: open backend/package.json: no such file or directory\n";
  const std::string installs = "standin: " + fastifyInstall + "\n" +
                               "standin: npm install --prefix backend @fastify/static @fastify/compress\n" +
                               "standin: " + fastifyDevTools + "\n";
  // Commands and files are counted apart. When npm init fails, the three installs still run, and
  // the missing package.json adds one file: 1 command, 1 file. With npm missing, the four fastify
  // commands fail and the same file is missing: 4 and 1. A failed install leaves package.json in
  // place, so no file is counted.
  const Case cases[] = {
      {"npm missing", missing, notFound + notFound + notFound + notFound + noPackage,
       "Das Projekt wurde mit Fehlern erstellt: 4 Befehle sind fehlgeschlagen, 1 Datei konnte nicht geschrieben werden.\n"},
      {"npm init fails", initFails,
       "standin: npm init -y\nFehler beim Ausführen des Befehls npm: exit status 1\n" + installs + noPackage,
       "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen, 1 Datei konnte nicht geschrieben werden.\n"},
      {"one install fails", oneFails,
       "standin: npm init -y\nstandin: " + fastifyInstall + "\n" +
           "standin: npm install --prefix backend @fastify/static @fastify/compress\n"
           "Fehler beim Ausführen des Befehls npm: exit status 3\n"
           "standin: " + fastifyDevTools + "\n",
       "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    RunResult result = run(input("fastify"), c.options);
    EXPECT_EQ(result.out, dialogue + smallStart + c.failures + c.summary);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    // package.json is not in this list, because it comes from npm init, which fails in two of the
    // cases.
    for (const std::string path : {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile", "docker-compose.yml",
                                   ".vscode/tasks.json", ".vscode/launch.json", ".gitignore", ".dockerignore"}) {
      EXPECT_TRUE(fs::is_regular_file(at(path))) << path;
    }
  }
}

TEST_F(SmallWebProject, SecondRunWritesNothingNew) {
  RunResult first = run(input("express"));
  ASSERT_EQ(first.exitStatus, 0);
  std::map<std::string, std::string> after = snapshot(scratch.work);
  // Back-date the workspace defaults, so that any rewrite would show.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // The project files too: they would not change, so they are not written.
  const Lines defaults = {".vscode",    ".vscode/tasks.json",    ".vscode/launch.json",  ".gitignore",
                          ".dockerignore", "backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",
                          "docker-compose.yml"};
  // Done after the snapshot and before the second run. The .vscode directory is in the list as
  // well: creating or renaming an entry in it would renew its time, so even a temporary file that
  // is gone again would show.
  for (const std::string& path : defaults) fs::last_write_time(at(path), old);

  RunResult second = run(input("express"));
  // The same text also means no "Ersetzt:" line, since a file with unchanged content does not
  // count as replaced.
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(snapshot(scratch.work), after);
  for (const std::string& path : defaults) EXPECT_EQ(fs::last_write_time(at(path)), old) << path;
}

TEST_F(SmallWebProject, VscodeAsAPlainFileIsReportedAndCountedAsFailed) {
  // The directory step leaves an existing entry alone; the editor files
  // inside it cannot be looked up, which is reported, not taken for "exists".
  writeFile(at(".vscode"), "not a directory");
  RunResult result = run(input("express"));
  // The message names the absolute path with links resolved, so the expected one is made canonical
  // too; the scratch directory may itself be reached through a link.
  const std::string vscode = fs::canonical(scratch.work).string() + "/.vscode";
  EXPECT_EQ(result.out, dialogue + smallStart + standinLines(expressCommands) + "Error writing tasks.json: stat " + vscode +
                            "/tasks.json: not a directory\n" + "Error writing launch.json: stat " + vscode +
                            "/launch.json: not a directory\n" +
                            "Das Projekt wurde mit Fehlern erstellt: 2 Dateien konnten nicht geschrieben werden.\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(file(".vscode"), "not a directory");
  // The failure stays with the two editor files; the run goes on and writes the ignore files after
  // them.
  EXPECT_TRUE(fs::is_regular_file(at(".gitignore")));
  EXPECT_TRUE(fs::is_regular_file(at(".dockerignore")));
}

TEST_F(SmallWebProject, ProjectDirectoryThatIsALinkEndsTheRunBeforeAnyCommand) {
  // Whatever the link points to (a directory elsewhere, or nothing), nothing
  // is written into it or run in it.
  const fs::path elsewhere = scratch.root / "elsewhere";
  for (const std::string directory : {"backend", "backend/src", "backend/src/static", ".vscode"}) {
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(directory + (dangling ? " (dangling)" : ""));
      fs::remove_all(scratch.work);
      fs::remove_all(elsewhere);
      fs::create_directories(at(directory).parent_path());
      // Without this step the link below points to nothing, which is the dangling case.
      if (!dangling) fs::create_directories(elsewhere);
      fs::create_directory_symlink(elsewhere, at(directory));
      writeFile(scratch.log, "");

      RunResult result = run(input("express"));
      EXPECT_EQ(result.out, dialogue + smallStart + "Fehler: " + directory +
                                " ist ein symbolischer Link. In ein Verzeichnis, das über einen Link erreicht wird, "
                                "schreibt geruest nicht; es wird nichts weiter ausgeführt.\n");
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_TRUE(recordedCommands(scratch).empty());
      // Holds for both cases: a missing target must not have been created, and an existing one
      // must still be empty.
      EXPECT_EQ(fs::exists(elsewhere) && !fs::is_empty(elsewhere), false);
      EXPECT_FALSE(fs::exists(at(".gitignore")));
    }
  }
}

// The files a run replaces, in the order in which it names them. The tests below put a link, a
// FIFO or a directory in the place of each.
const Lines projectFiles = {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile", "docker-compose.yml"};

TEST_F(SmallWebProject, ALinkOrFifoAtAProjectFileIsReplacedByTheFileAndNeverOpened) {
  // An undisturbed run supplies the reference content, so each later case can demand the same
  // bytes.
  ASSERT_EQ(run(input("express")).exitStatus, 0);
  std::map<std::string, std::string> generated;
  for (const std::string& path : projectFiles) generated[path] = file(path);

  const fs::path outside = scratch.root / "outside.txt";
  writeFile(outside, "not the project's\n");
  struct Kind {
    std::string what;
    // Gets the path where the entry is to stand. An ASSERT inside it leaves just the function and
    // not the test, though the failure is still recorded.
    std::function<void(const fs::path&)> make;
  };
  const Kind kinds[] = {
      {"link", [&](const fs::path& at) { fs::create_symlink(outside, at); }},
      {"dangling link", [&](const fs::path& at) { fs::create_symlink(scratch.root / "nowhere", at); }},
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
  };
  for (const Kind& kind : kinds) {
    for (const std::string& path : projectFiles) {
      SCOPED_TRACE(kind.what + " at " + path);
      fs::remove_all(scratch.work);
      fs::create_directories(at("backend/src/static"));
      kind.make(at(path));
      RunResult result = run(input("express"));  // an opened FIFO would hang here
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.err, "");
      // symlink_status does not follow links; a link left in place would otherwise pass as the
      // regular file it points to.
      EXPECT_EQ(fs::symlink_status(at(path)).type(), fs::file_type::regular);
      EXPECT_EQ(file(path), generated[path]);
    }
  }
  // Checked once after all twelve runs: a write through any of the links would have changed this
  // file or created "nowhere".
  EXPECT_EQ(readFile(outside), "not the project's\n");
  EXPECT_FALSE(fs::exists(scratch.root / "nowhere"));
}

TEST_F(SmallWebProject, NewEntriesGetTheirModesLessTheUmaskAndReplacedFilesKeepTheirs) {
  writeFile(at("Dockerfile"), "old\n");
  // Gives the old file 0600, a mode the mask 027 would not produce from 0644 or 0666, so a mode
  // taken from a new file would be noticed.
  fs::permissions(at("Dockerfile"), fs::perms::owner_read | fs::perms::owner_write);
  RunOptions options;
  // The shell gets the tool's path as $0 and replaces itself with it, so the mask applies to the
  // tool. Arguments after $0 would not be passed on; this run needs none.
  options.wrapper = {"/bin/sh", "-c", "umask 027 && exec \"$0\""};
  RunResult result = run(input("express"), options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Less the mask 027, 0644 and 0666 become 0640 and 0755 becomes 0750. The replaced Dockerfile
  // keeps its 0600.
  const std::pair<std::string, mode_t> modes[] = {
      {"Dockerfile", 0600},          {"docker-compose.yml", 0640}, {"backend/tsconfig.json", 0640},
      {"backend/src", 0750},         {"backend/src/static", 0750}, {".vscode", 0750},
      {".vscode/tasks.json", 0640},  {".vscode/launch.json", 0640}, {".gitignore", 0640},
      {".dockerignore", 0640},
  };
  for (const auto& [path, mode] : modes) EXPECT_EQ(modeOf(at(path)), mode) << path;
}

TEST_F(SmallWebProject, AWriteCutShortByTheFileSizeLimitLeavesTheOldFileOrNone) {
  // Sizes of the small express project: tsconfig.json about 340 bytes,
  // package.json about 450, index.ts about 3200, Dockerfile about 1700, the
  // tool's output before index.ts about 800 (the limit holds for it too).
  // SIGXFSZ ignored: the write fails instead.
  auto limited = [](int bytes) {
    RunOptions options;
    options.wrapper = {"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes)};
    return options;
  };
  {
    SCOPED_TRACE("a project file that was there");
    fs::create_directories(at("backend/src/static"));
    writeFile(at("backend/src/index.ts"), "earlier content\n");
    // 1500 lies above everything written before index.ts, including about 800 bytes of output, and
    // below the 3200 of index.ts, so exactly that write is the first to fail. If the templates or
    // messages grow or shrink much, the number has to be chosen again.
    RunResult result = run(input("express"), limited(1500));
    EXPECT_EQ(result.err, "panic: write backend/src/index.ts: file too large\n");
    EXPECT_EQ(result.exitStatus, 2);
    // The old content survives because the new text does not go into the old file directly; a
    // write in place would have left its first 1500 bytes.
    EXPECT_EQ(file("backend/src/index.ts"), "earlier content\n");
  }
  {
    SCOPED_TRACE("a new project file");
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    RunResult result = run(input("express"), limited(1500));
    EXPECT_EQ(result.err, "panic: write backend/src/index.ts: file too large\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(fs::is_regular_file(at("backend/tsconfig.json")));
    EXPECT_FALSE(fs::exists(at("backend/src/index.ts")));
    EXPECT_FALSE(fs::exists(at("Dockerfile")));  // nothing after the failed step
  }
  // The failed write must clean up after itself as well. The directory was emptied between the two
  // blocks, so this looks at the second one.
  EXPECT_EQ(temporaryFiles(scratch.work), Lines{});
}

TEST_F(SmallWebProject, TwoRunsAtOnceLeaveEveryFileWholeFromOneOfThem) {
  // Two runs that write different versions of every generated file.
  const std::string answers[2] = {"a\nshop\nexpress\n8801\n", "a\nladen\nfastify\n8802\n"};
  // Each run done alone gives the complete files to compare with. Name, server and port all
  // differ, so the two versions can be told apart.
  std::map<std::string, std::string> versions[2];
  for (int i = 0; i < 2; ++i) {
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    ASSERT_EQ(run(answers[i]).exitStatus, 0);
    versions[i] = snapshot(scratch.work);
  }
  // The second run keeps its own input and output files beside the first's.
  Scratch second = scratch;
  // Just the root changes. The copy keeps the same work directory, and that is where the two runs
  // are to meet.
  second.root = scratch.root / "second";
  fs::create_directories(second.root);

  // How the runs interleave differs each time; repeating them gives the different orders a chance
  // to occur.
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    RunResult results[2];
    // Each run writes to its own element, and the results are read after the join, so they need no
    // lock.
    std::thread other([&] { results[1] = runGeruest(second, answers[1]); });
    results[0] = runGeruest(scratch, answers[0]);
    other.join();
    // Each file goes to the run that writes it first: the other finds the
    // name taken since its check, leaves the file and ends with errors.
    for (const RunResult& result : results) {
      if (result.exitStatus == 0) continue;
      EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
      EXPECT_NE(result.out.find("ist seit der Prüfung vor dem ersten Schritt angelegt worden; geruest lässt es, wie "
                                "es ist."),
                std::string::npos)
          << result.out;
    }
    for (const auto& [path, content] : snapshot(scratch.work)) {
      if (path == "backend/package.json") continue;  // the stand-in's, written in place
      // The content has to equal one version as a whole; a file mixed from both runs or cut short
      // equals neither. The project may still consist of files from both, since the choice is made
      // per file.
      EXPECT_TRUE(content == versions[0][path] || content == versions[1][path]) << path << ":\n" << content;
    }
  }
}

TEST_F(SmallWebProject, DirectoryWhereAProjectFileGoesEndsTheRunBeforeAnyCommand) {
  for (const std::string& path : projectFiles) {
    SCOPED_TRACE(path);
    fs::remove_all(scratch.work);
    // Creates the parents too and ends with a directory under the file's own name.
    fs::create_directories(at(path));
    writeFile(scratch.log, "");
    std::map<std::string, std::string> before = snapshot(scratch.work);
    RunResult result = run(input("express"));
    EXPECT_EQ(result.out, dialogue + smallStart + directoryAtFileLine(path) + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(recordedCommands(scratch).empty());
    // For Dockerfile this also means that backend/ was not created: the check of the file names
    // comes before the first directory is made.
    EXPECT_EQ(snapshot(scratch.work), before);
  }
}
