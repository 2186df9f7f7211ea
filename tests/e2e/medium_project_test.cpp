// The medium project kind (menu choice b), run as the real binary with the
// stand-in npm, npx and rm.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Follows the dialogue and precedes the first command. Exact comparisons are built as
// dialogueOutput() + start + echoed commands + closing text, so a stray message anywhere in
// between fails them. When the arguments answer every question, the output begins with this line
// instead.
const std::string start = "Initialisiere ein mittleres Projekt...\n";
// Expected as the very end of a run without errors. Some tests compare the whole output, others
// use ends_with, so nothing may be printed after it. The Vite test swaps its one line about
// starting the frontend, which is why that text must occur here exactly as it is searched for
// there.
const std::string success = "Mittleres Projekt erfolgreich initialisiert.\n"
                            "Nächste Schritte:\n"
                            "  Backend starten:    cd backend && npm run dev\n"
                            "  Backend-API:        http://localhost:8800/api/hello\n"
                            "  Frontend starten:   cd frontend && npm start\n"
                            "  Im Browser öffnen:  http://localhost:3000/\n"
                            "  Netzwerk, einmalig: docker network create Backend\n"
                            "  Container starten:  docker compose up --build\n";

// The order is the order of execution, and tests pick entries by position: 0 is the generator, 1
// the removal of its repository, 2 the React install, 3 the proxy package. Inserting or moving an
// entry shifts those indices, and also index 4, where the backend's first command lands once the
// lists are joined.
const std::vector<std::string> frontendCommands = {
    "npx --legacy-peer-deps create-react-app frontend --template cra-template-pwa-typescript",
    "rm -rf ./frontend/.git",
    "npm install --prefix frontend react@18 react-dom@18",
    "npm install --prefix frontend --save-dev http-proxy-middleware@3",
};
// Echoed in this bare form, but recorded in the log with " (in backend)" after it, because it runs
// in that directory. Expectations on result.out use it as it stands; expectations on
// recordedCommands append the suffix.
const std::string backendInit = "npm init -y";

// What the stand-in's app generator writes, after the two rewrites with
// frontend port 3000: the generator's file in npm's form, changed only
// where the edit is.
const std::string rewrittenPackage =
    "{\n"
    "  \"name\": \"frontend\",\n"
    "  \"version\": \"0.1.0\",\n"
    "  \"private\": true,\n"
    "  \"dependencies\": {\n"
    "    \"react\": \"^18.3.1\",\n"
    "    \"react-dom\": \"^18.3.1\",\n"
    "    \"react-scripts\": \"5.0.1\",\n"
    "    \"typescript\": \"^4.9.5\"\n"
    "  },\n"
    "  \"scripts\": {\n"
    "    \"start\": \"PORT=3000 BROWSER=None react-scripts start\",\n"
    "    \"build\": \"react-scripts build\",\n"
    "    \"test\": \"react-scripts test\",\n"
    "    \"eject\": \"react-scripts eject\"\n"
    "  },\n"
    "  \"eslintConfig\": {\n"
    "    \"extends\": [\n"
    "      \"react-app\",\n"
    "      \"react-app/jest\"\n"
    "    ]\n"
    "  },\n"
    "  \"browserslist\": {\n"
    "    \"production\": [\n"
    "      \">0.2%\",\n"
    "      \"not dead\",\n"
    "      \"not op_mini all\"\n"
    "    ],\n"
    "    \"development\": [\n"
    "      \"last 1 chrome version\"\n"
    "    ]\n"
    "  },\n"
    "  \"port\": 3000\n"
    "}\n";

// One line for each question in the order it is asked: kind b, the name shop, the server, then the
// three ports. The default of three empty lines accepts the offered ports. Other values must come
// in the order backend, nginx, frontend, each with its newline: "9001\n9002\n9003\n" sets 9001 for
// the backend.
std::string dialogueAnswers(const std::string& server, const std::string& ports = "\n\n\n") {
  return "b\nshop\n" + server + "\n" + ports;
}

// The prompts run together because input comes from a pipe and is not echoed, so no answers or
// newlines from the user appear between them. This holds only while the default ports are offered
// and accepted without a further question. Its length also serves as the offset at which the run's
// own output begins.
std::string dialogueOutput() {
  return menu + namePrompt + serverPrompt + portPrompt("Backend", 8800) + portPrompt("nginx", 80) +
         portPrompt("Frontend", 3000);
}

std::string standinLines(const std::vector<std::string>& commands) {
  std::string out;
  for (const std::string& command : commands) out += "standin: " + command + "\n";
  return out;
}

// Counts plain substrings and moves on by one character after a hit, so overlapping hits count
// too: "aa" is found twice in "aaa". Digits inside longer numbers also match, as "80" does once in
// "8800", so a port being counted must not be part of another number in the file. An empty word
// gives the length of the text plus one.
std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// googletest builds a new fixture object for each test, but not for each turn of a loop inside a
// test. Tests that run the binary several times therefore empty the work directory themselves, and
// the command log too where they look at it.
class MediumProject : public InScratch {
 protected:
  // Input is what the binary reads as its answers. Tests pass either dialogueAnswers(...) here, or
  // an empty string together with options.args that settle every question.
  RunResult run(const std::string& input, const RunOptions& options = {}) { return runGeruest(scratch, input, options); }

  // Makes the stand-in app generator write this package.json.
  RunOptions generatorWrites(const std::string& content) {
    writeFile(scratch.root / "cra-package.json", content);
    RunOptions options;
    options.env = {"STANDIN_CRA_PACKAGE=" + (scratch.root / "cra-package.json").string()};
    return options;
  }
};

// The reference run: default ports, no failures, and the complete output, command log and exit
// status compared exactly. The failure tests below rely on it and check only where they depart
// from it. The generated files are then probed for the pieces that tie them to each other, such as
// ports, paths and names.
TEST_F(MediumProject, ExpressRunsItsCommandsInOrderAndWritesTheWholeProject) {
  RunResult result = run(dialogueAnswers("express"));
  std::vector<std::string> commands = frontendCommands;
  // The frontend's commands are shown first and the backend's after them, although the two lanes
  // run at the same time. The output is thus expected in blocks by lane and not in the order in
  // which the commands happened to finish.
  commands.insert(commands.end(), {backendInit, mediumExpressInstall, mediumExpressDevTools});
  EXPECT_EQ(result.out, dialogueOutput() + start + standinLines(commands) + success);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);

  // The log differs from the echoed lines in one entry only. The four frontend commands take
  // indices 0 to 3, so index 4 is the backend's npm init, the one whose working directory matters.
  // byLane is needed because concurrent lanes may write to the log interleaved.
  std::vector<std::string> recorded = commands;
  recorded[4] += " (in backend)";  // npm init writes into its working directory
  EXPECT_EQ(byLane(recordedCommands(scratch)), recorded);

  // The generator's repository is gone while its sources remain, so the removal hit only .git. A
  // package.json in the project's root would mean that npm init had run in the wrong directory,
  // which the echoed command line alone could not show.
  EXPECT_FALSE(exists("frontend/.git"));
  EXPECT_TRUE(exists("frontend/src"));
  EXPECT_TRUE(exists("backend/package.json"));
  EXPECT_FALSE(exists("package.json"));
  EXPECT_EQ(file("frontend/package.json"), rewrittenPackage);

  // The word "läuft" is part of a contract between two generated files: the editor task that
  // starts the backend waits for it in the server's output. Changing the message in index.ts
  // without the task would leave the task waiting.
  std::string index = file("backend/src/index.ts");
  EXPECT_NE(index.find("import express, { NextFunction, Request, Response } from 'express';"), std::string::npos);
  EXPECT_NE(index.find("app.get('/api/hello'"), std::string::npos);
  EXPECT_NE(index.find("läuft"), std::string::npos);
  EXPECT_EQ(occurrences(index, "8800"), 2u);

  nlohmann::json tsconfig = nlohmann::json::parse(file("backend/tsconfig.json"));
  EXPECT_EQ(tsconfig["compilerOptions"]["outDir"], "./dist");

  // The image: nginx's stable line with the Node stages' node, its site and
  // start script files of the project, copied in.
  std::string dockerfile = file("Dockerfile");
  EXPECT_NE(dockerfile.find("\nFROM nginx:1.30-trixie\n"), std::string::npos);
  EXPECT_NE(dockerfile.find("\nCOPY nginx/default.conf /etc/nginx/conf.d/default.conf\n"), std::string::npos);
  EXPECT_NE(dockerfile.find("\nCOPY docker/start.sh ./start.sh\n"), std::string::npos);
  EXPECT_NE(dockerfile.find("\nCOPY --from=frontend-build /usr/src/app/frontend/build /var/www/html\n"), std::string::npos);
  EXPECT_EQ(dockerfile.find("echo"), std::string::npos);
  std::string site = file("nginx/default.conf");
  EXPECT_NE(site.find("    location ^~ /static/ {\n"), std::string::npos);
  EXPECT_NE(site.find("    \"~^/(index\\.html|service-worker\\.js|manifest\\.json)$\"          \"no-cache\";\n"),
            std::string::npos);
  EXPECT_NE(site.find("$uri"), std::string::npos);  // as nginx reads it
  EXPECT_TRUE(file("docker/start.sh").starts_with("#!/bin/bash\n"));
  nlohmann::json backendPackage = nlohmann::json::parse(file("backend/package.json"));
  EXPECT_EQ(backendPackage["scripts"]["build"], "tsc");  // no static site in this kind
  EXPECT_EQ(backendPackage["scripts"]["start"], "node dist/index.js");
  EXPECT_EQ(backendPackage["scripts"]["dev"], "nodemon --watch src --ext ts,json --exec ts-node src/index.ts");
  EXPECT_EQ(backendPackage["scripts"]["test"], "node -r ts-node/register --test test/index.test.ts");
  // The project's name becomes both the service and the image, each quoted. The load balancer is
  // pointed at port 80, the nginx port, and not at the backend's 8800, since requests reach the
  // backend through nginx.
  std::string compose = file("docker-compose.yml");
  EXPECT_NE(compose.find("\"shop\":"), std::string::npos);
  EXPECT_NE(compose.find("    image: \"shop\"\n"), std::string::npos);
  EXPECT_EQ(compose.find("container_name"), std::string::npos);
  EXPECT_NE(compose.find("loadbalancer.server.port=80\""), std::string::npos);

  // The medium editor files: a frontend kill task and the Chrome entries.
  nlohmann::json tasks = nlohmann::json::parse(file(".vscode/tasks.json"));
  // The labels are collected first so that one comparison covers number, spelling and order of the
  // tasks. The two kill tasks carry the port in their label, 3000 and 8800 with the defaults, so
  // the list would change with other ports.
  std::vector<std::string> labels;
  for (const auto& task : tasks["tasks"]) labels.push_back(task["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"Kill3000", "Kill8800", "Install Backend Dependencies", "Start Backend",
                                              "Start Frontend", "Lint Backend", "Docker Build", "Terminate All Tasks",
                                              "only Frontend"}));
  nlohmann::json launch = nlohmann::json::parse(file(".vscode/launch.json"));
  EXPECT_EQ(launch["configurations"][0]["url"], "http://localhost:3000");
  EXPECT_EQ(launch["compounds"][0]["name"], "Debug Frontend and Backend");
  EXPECT_TRUE(exists(".gitignore"));
  EXPECT_TRUE(exists(".dockerignore"));
}

// The frontend's part is the same as with Express; only the backend's two installs and its source
// differ. The log must hold four frontend and three backend commands, seven in all. Index 5 is the
// framework's install: 0 to 3 are the frontend's and 4 is npm init.
TEST_F(MediumProject, FastifyInstallsTheFrameworkInOneRunWithoutATypePackage) {
  RunResult result = run(dialogueAnswers("fastify"));
  std::vector<std::string> commands = frontendCommands;
  commands.insert(commands.end(), {backendInit, fastifyInstall, fastifyDevTools});
  EXPECT_EQ(result.out, dialogueOutput() + start + standinLines(commands) + success);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(recordedCommands(scratch).size(), 7u);
  EXPECT_EQ(byLane(recordedCommands(scratch))[5], fastifyInstall);

  std::string index = file("backend/src/index.ts");
  EXPECT_NE(index.find("import fastify, { FastifyError, FastifyReply, FastifyRequest } from 'fastify';"), std::string::npos);
  EXPECT_NE(index.find("läuft"), std::string::npos);  // what "Start Backend" waits for
  // No trace of the other framework may remain, not even in a comment or a message, as the search
  // is for the bare word anywhere in the file.
  EXPECT_EQ(index.find("express"), std::string::npos);
  EXPECT_EQ(occurrences(index, "8800"), 2u);
  EXPECT_EQ(file("frontend/package.json"), rewrittenPackage);
}

// With Vite: create-vite's commands and none of create-react-app's, our
// vite.config.ts in place of the generator's stub, package.json as the
// generator wrote it, and the Vite variants of Dockerfile and tasks.
TEST_F(MediumProject, ViteRunsItsOwnCommandsAndWritesItsConfigurationInsteadOfThePackageEdits) {
  RunOptions options;
  // These arguments answer every question, so the input can stay empty and no prompt is printed.
  // That is why the expected output below begins with start and not with dialogueOutput().
  options.args = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite", "--yes"};
  RunResult result = run("", options);
  const std::vector<std::string> commands = {
      "npx create-vite@latest frontend --template react-ts --no-interactive",
      "npm install --prefix frontend --save-dev vite-plugin-pwa @vite-pwa/assets-generator",
      backendInit,
      mediumExpressInstall,
      mediumExpressDevTools,
  };
  std::string viteSuccess = success;
  // The number 24 is the length of "cd frontend && npm start": 15 characters up to and including
  // the blank after "&&", then 9 for "npm start". It has to change with the searched text, or the
  // replacement would leave a remainder or eat into the next line.
  viteSuccess.replace(viteSuccess.find("cd frontend && npm start"), 24, "cd frontend && npm run dev");
  EXPECT_EQ(withoutDefaultPortWarnings(result.out), start + standinLines(commands) + viteSuccess);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  std::vector<std::string> recorded = commands;
  // Index 2 here, not 4 as with create-react-app: Vite's frontend lane has only two commands, the
  // generator and one install, so the backend's npm init comes third.
  recorded[2] += " (in backend)";
  EXPECT_EQ(byLane(recordedCommands(scratch)), recorded);

  EXPECT_EQ(file("frontend/package.json"),
            "{\n  \"name\": \"frontend\",\n  \"type\": \"module\",\n  \"scripts\": {\n    \"dev\": \"vite\",\n"
            "    \"build\": \"tsc -b && vite build\"\n  }\n}\n");
  std::string viteConfig = file("frontend/vite.config.ts");
  for (const std::string piece : {"VitePWA({", "name: 'shop',", "port: 3000,", "strictPort: true,",
                                  "'^/api([/?]|$)': 'http://localhost:8800',"}) {
    EXPECT_NE(viteConfig.find(piece), std::string::npos) << piece << "\n" << viteConfig;
  }
  std::string dockerfile = file("Dockerfile");
  // Vite builds into dist and create-react-app into build, so the copy into the web root depends
  // on the generator. The cached directory in the nginx site differs likewise: /assets/ here,
  // /static/ there.
  EXPECT_NE(dockerfile.find("COPY --from=frontend-build /usr/src/app/frontend/dist /var/www/html\n"), std::string::npos);
  std::string site = file("nginx/default.conf");
  EXPECT_NE(site.find("    location ^~ /assets/ {\n"), std::string::npos);
  EXPECT_NE(site.find("    \"~^/(index\\.html|sw\\.js|registerSW\\.js|manifest\\.webmanifest)$\"          \"no-cache\";\n"),
            std::string::npos);
  nlohmann::json tasks = nlohmann::json::parse(file(".vscode/tasks.json"));
  for (const auto& task : tasks["tasks"]) {
    // Only the two tasks that start the frontend depend on the generator. Their end pattern must
    // match Vite's own ready message, since that is how the editor learns that the background task
    // is up.
    if (task["label"] != "Start Frontend" && task["label"] != "only Frontend") continue;
    EXPECT_EQ(task["command"], "npm run dev") << task["label"];
    EXPECT_EQ(task["problemMatcher"]["background"]["endsPattern"], "VITE.*ready in") << task["label"];
  }
  EXPECT_FALSE(exists("frontend/.git"));
}

// The generators' files made into the project's PWA: create-react-app's
// service worker registered, its manifest and title naming the project;
// Vite's title, and a manifest with the maskable icon and one theme colour.
TEST_F(MediumProject, TheGeneratorsFilesNameTheProjectAndRegisterTheServiceWorker) {
  {
    SCOPED_TRACE("create-react-app");
    // Written out because dialogueAnswers fixes the name to shop. The hyphen in web-shop makes it
    // possible to see that the name is taken over unchanged. The three empty lines at the end
    // accept the default ports.
    RunResult result = run("b\nweb-shop\nexpress\n\n\n\n");
    // ASSERT and not EXPECT: after a failed run the files read below may be missing, and their
    // failures would only hide the cause.
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // An edit that does not find its text reports itself with "Hinweis" and still lets the run
    // succeed, so the exit status alone does not show that the edits were made. The absence of the
    // word does.
    EXPECT_EQ(result.out.find("Hinweis"), std::string::npos) << result.out;
    std::string index = file("frontend/src/index.tsx");
    EXPECT_NE(index.find("\nserviceWorkerRegistration.register();\n"), std::string::npos) << index;
    EXPECT_EQ(index.find("unregister"), std::string::npos) << index;
    EXPECT_TRUE(index.starts_with("import React from 'react';\n")) << index;  // the rest as generated
    // the worker's navigation route leaves /api and below to the network, the
    // template's other exemptions as they were
    std::string worker = file("frontend/src/service-worker.ts");
    EXPECT_NE(worker.find("      return false;\n    }\n\n"
                          "    // Die API des Backends (/api und alles darunter) antwortet selbst, auch\n"
                          "    // im Browser-Tab; ob und wie lange, bestimmen ihre eigenen Header.\n"
                          "    if (url.pathname === '/api' || url.pathname.startsWith('/api/')) {\n"
                          "      return false;\n    }\n\n"
                          "    // If this looks like a URL for a resource"),
              std::string::npos)
        << worker;
    // One of the four comes from the inserted check for /api, the other three are the template's
    // own. Fewer would mean that the edit had replaced an exemption, more that it had been
    // inserted twice.
    EXPECT_EQ(occurrences(worker, "return false;"), 4u);
    EXPECT_NE(worker.find("  // Add in any other file extensions or routing criteria as needed.\n"
                          "  // Bilder der API (unter /api/) hält der Worker nicht vor: das bestimmt das Backend\n"
                          "  ({ url }) =>\n"
                          "    url.origin === self.location.origin && url.pathname.endsWith('.png') && "
                          "!url.pathname.startsWith('/api/'),\n"
                          "  // Customize this strategy"),
              std::string::npos)
        << worker;
    // the development server's proxy, in place of package.json's member
    std::string proxy = file("frontend/src/setupProxy.js");
    EXPECT_NE(proxy.find("const { createProxyMiddleware } = require('http-proxy-middleware');\n"), std::string::npos);
    EXPECT_NE(proxy.find("      target: 'http://localhost:8800',\n"), std::string::npos) << proxy;
    EXPECT_NE(proxy.find("      pathFilter: (path) => path === '/api' || path.startsWith('/api/'),\n"), std::string::npos);
    // A proxy member would stand beside setupProxy.js as a second rule for the same requests, so
    // package.json must not have one.
    EXPECT_EQ(nlohmann::json::parse(file("frontend/package.json")).count("proxy"), 0u);
    nlohmann::json manifest = nlohmann::json::parse(file("frontend/public/manifest.json"));
    EXPECT_EQ(manifest["short_name"], "web-shop");
    EXPECT_EQ(manifest["name"], "web-shop");
    EXPECT_EQ(manifest["theme_color"], "#000000");
    std::string page = file("frontend/public/index.html");
    EXPECT_NE(page.find("    <title>web-shop</title>\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("React App"), std::string::npos) << page;
  }
  {
    SCOPED_TRACE("Vite");
    // The first run's frontend has to go. A frontend/package.json that exists before the generator
    // makes the tool skip all frontend steps, and nothing of Vite's would be written.
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    RunOptions options;
    options.args = {"--kind", "b", "--name", "web-shop", "--server", "fastify", "--frontend", "vite", "--yes"};
    RunResult result = run("", options);
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.out.find("Hinweis"), std::string::npos) << result.out;
    EXPECT_EQ(file("frontend/index.html"),
              "<!doctype html>\n<html lang=\"en\">\n  <head>\n    <title>web-shop</title>\n  </head>\n</html>\n");
    std::string config = file("frontend/vite.config.ts");
    EXPECT_NE(config.find("{ src: 'maskable-icon-512x512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },"),
              std::string::npos)
        << config;
    EXPECT_EQ(occurrences(config, "theme_color"), 1u) << config;
  }
}

// A later generator may write other texts or leave a file out: each edit
// that finds nothing to change names its file, the files stay as the
// generator wrote them, and the run succeeds.
TEST_F(MediumProject, TextsALaterGeneratorWritesOtherwiseAreNamedAndTheRunGoesOn) {
  RunOptions options;
  options.env = {"STANDIN_LATER_GENERATOR=1"};
  RunResult result = run(dialogueAnswers("express"), options);
  EXPECT_EQ(result.exitStatus, 0);
  // Searched for as one piece, so the notices must stand together, in this order, after the
  // frontend's last command and before the backend's first. That also proves that the edits belong
  // to the frontend's lane. The notice tells a missing text from a missing file, and names what
  // was planned.
  const std::string notices =
      "standin: " + frontendCommands[3] + "\n" +
      "Hinweis: frontend/src/index.tsx bleibt, wie der Generator es schrieb: der erwartete Text fehlt (geplant war: "
      "der Service Worker wird registriert).\n"
      "Hinweis: frontend/src/service-worker.ts bleibt, wie der Generator es schrieb: der erwartete Text fehlt "
      "(geplant war: der Service Worker lässt Aufrufe von /api beim Backend).\n"
      "Hinweis: frontend/public/manifest.json bleibt, wie der Generator es schrieb: die Datei fehlt (geplant war: "
      "name und short_name: shop).\n"
      "Hinweis: frontend/public/index.html bleibt, wie der Generator es schrieb: der erwartete Text fehlt (geplant "
      "war: Titel: shop).\n"
      "standin: " + backendInit + "\n";
  EXPECT_NE(result.out.find(notices), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with(success)) << result.out;
  EXPECT_EQ(file("frontend/src/index.tsx"), "import { register } from './serviceWorkerRegistration';\n\nregister({});\n");
  // A missing file is reported but not created, as a manifest made up by the tool could contradict
  // what the newer generator intends.
  EXPECT_FALSE(exists("frontend/public/manifest.json"));
  EXPECT_NE(file("frontend/public/index.html").find("<title>Create React App</title>"), std::string::npos);

  // Starts over with Vite in an empty directory, as the existing frontend would otherwise cause
  // its steps to be skipped. Setting args makes the dialogue superfluous, hence the empty input.
  fs::remove_all(scratch.work);
  fs::create_directories(scratch.work);
  options.args = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite", "--yes"};
  result = run("", options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("Hinweis: frontend/index.html bleibt, wie der Generator es schrieb: der erwartete Text "
                            "fehlt (geplant war: Titel: shop).\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(file("frontend/index.html").find("<title>Vite + React + TS</title>"), std::string::npos);
}

// A link at the name of an edited file is neither followed nor replaced:
// the edit fails, is counted, and the rest of the run goes on.
TEST_F(MediumProject, AnEditedFileThatIsALinkIsReportedAndLeftAlone) {
  const fs::path elsewhere = scratch.root / "elsewhere.html";
  writeFile(elsewhere, "");
  RunOptions options;
  options.env = {"STANDIN_CRA_PAGE_LINK=" + elsewhere.string()};
  RunResult result = run(dialogueAnswers("express"), options);
  // Unlike a text that is not found, which is a mere notice with status 0, a file that cannot be
  // opened as a regular file counts as an error. It gives status 1 and replaces the success text
  // by a summary with the number of files.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find("Fehler beim Anpassen von frontend/public/index.html: open frontend/public/index.html: "
                            "not a regular file\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("Das Projekt wurde mit Fehlern erstellt: 1 Datei konnte nicht geschrieben werden.\n"))
      << result.out;
  // Writing a new file and renaming it over the old one would leave the link's target intact but
  // destroy the link itself. Both are therefore checked: that the link is still there, and that
  // its target still holds the generator's title.
  EXPECT_TRUE(fs::is_symlink(scratch.work / "frontend/public/index.html"));
  // what the stand-in wrote through the link, untouched by the tool
  EXPECT_NE(readFile(elsewhere).find("<title>React App</title>"), std::string::npos);
  EXPECT_TRUE(exists(".vscode/launch.json"));
}

// The dry run names each edit where the run makes it: in the frontend's
// lane after its commands; the backend's lane after it.
TEST_F(MediumProject, TheDryRunListsTheEditsInTheirPlace) {
  // The lines of a case are joined and searched for as a single text, so they must follow each
  // other directly. Each list runs from the frontend's last install to the backend's first step
  // and so covers the boundary between the lanes.
  struct Case {
    std::string frontend;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"cra",
       {"    Befehl in .: npm install --prefix frontend react@18 react-dom@18\n",
        "    Befehl in .: npm install --prefix frontend --save-dev http-proxy-middleware@3\n",
        "    Datei bearbeitet: frontend/src/index.tsx (der Service Worker wird registriert)\n",
        "    Datei bearbeitet: frontend/src/service-worker.ts (der Service Worker lässt Aufrufe von /api beim Backend)\n",
        "    Datei bearbeitet: frontend/public/manifest.json (name und short_name: shop)\n",
        "    Datei bearbeitet: frontend/public/index.html (Titel: shop)\n",
        "    Datei bearbeitet: frontend/package.json (scripts.start und port 3000)\n",
        "    Datei neu: frontend/src/setupProxy.js\n",
        "  Reihe Backend, gleichzeitig mit den anderen Reihen:\n", "    Verzeichnis neu: backend/src\n"}},
      {"vite",
       {"    Befehl in .: npm install --prefix frontend --save-dev vite-plugin-pwa @vite-pwa/assets-generator\n",
        "    Datei bearbeitet: frontend/index.html (Titel: shop)\n", "    Datei neu: frontend/vite.config.ts\n",
        "  Reihe Backend, gleichzeitig mit den anderen Reihen:\n", "    Verzeichnis neu: backend/src\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontend);
    RunOptions options;
    options.args = {"-n", "--kind", "b", "--name", "shop", "--server", "express", "--frontend", c.frontend, "--yes"};
    RunResult result = run("", options);
    EXPECT_EQ(result.exitStatus, 0);
    std::string expected;
    for (const std::string& line : c.lines) expected += line;
    EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    // create-react-app's port edit and development proxy; package.json gets no proxy member
    EXPECT_EQ(result.out.find("    Datei bearbeitet: frontend/package.json (scripts.start und port 3000)\n"
                              "    Datei neu: frontend/src/setupProxy.js\n") != std::string::npos,
              c.frontend == "cra")
        << result.out;
    // The plan may be printed, but no directory or file may be made. Checking the whole directory
    // also catches leftovers that no line of the plan mentions.
    EXPECT_TRUE(fs::is_empty(scratch.work));
  }
}

TEST_F(MediumProject, EachPortStandsWhereItBelongs) {
  // Free ports, so that the dialogue takes them without asking.
  std::string backend, nginx, frontend;
  {
    // Held at the same time, so the three numbers must differ, and given back at the end of the
    // block, so that the binary finds them free. Different ports are the point of the test: a
    // value put in the wrong place could not be told apart otherwise.
    HeldPort a, b, c;
    backend = std::to_string(a.port);
    nginx = std::to_string(b.port);
    frontend = std::to_string(c.port);
  }
  // The order of the answers is that of the prompts, backend, nginx, frontend. Exchanging two of
  // them here would shift the counts below to the wrong columns.
  RunResult result = run(dialogueAnswers("express", backend + "\n" + nginx + "\n" + frontend + "\n"));
  ASSERT_EQ(result.exitStatus, 0) << result.out;

  struct Expectation {
    std::string file;
    std::size_t backend, nginx, frontend;
  };
  // The zeros matter as much as the other numbers, since they show that a port does not appear in
  // a file that has no use for it. For example, package.json holds the frontend's port twice, in
  // the start script and in the port member, and neither of the others. A template that gains or
  // loses a mention of a port needs its row adjusted.
  const Expectation expectations[] = {
      {"backend/src/index.ts", 2, 0, 0},
      {"Dockerfile", 0, 3, 0},  // EXPOSE, the health check and the nginx target's move to 8080
      {"nginx/default.conf", 2, 1, 0},
      {"docker-compose.yml", 0, 1, 0},
      {"frontend/package.json", 0, 0, 2},
      {"frontend/src/setupProxy.js", 1, 0, 0},
      {".vscode/tasks.json", 4, 0, 4},  // Kill task: label and three commands, one port each
      {".vscode/launch.json", 0, 0, 2},
  };
  for (const Expectation& e : expectations) {
    std::string content = file(e.file);
    // Counts are exact and based on substrings, so they presuppose that none of the three numbers
    // occurs within another number of the file.
    EXPECT_EQ(occurrences(content, backend), e.backend) << e.file;
    EXPECT_EQ(occurrences(content, nginx), e.nginx) << e.file;
    EXPECT_EQ(occurrences(content, frontend), e.frontend) << e.file;
  }
  std::string site = file("nginx/default.conf");
  EXPECT_NE(site.find("listen " + nginx + ";"), std::string::npos);
  EXPECT_NE(file("Dockerfile").find("EXPOSE " + nginx + "\n"), std::string::npos);
  EXPECT_NE(site.find("proxy_pass http://127.0.0.1:" + backend + ";"), std::string::npos);
  EXPECT_NE(file("docker-compose.yml").find("loadbalancer.server.port=" + nginx + "\""), std::string::npos);
  nlohmann::json package = nlohmann::json::parse(file("frontend/package.json"));
  EXPECT_NE(file("frontend/src/setupProxy.js").find("target: 'http://localhost:" + backend + "',"), std::string::npos);
  // The member is a JSON number, as stoi on the right side demands; the same digits as a JSON
  // string would not compare equal. In the start script next to it the port is part of a text.
  EXPECT_EQ(package["port"], std::stoi(frontend));
  EXPECT_EQ(package["scripts"]["start"], "PORT=" + frontend + " BROWSER=None react-scripts start");
}

// What a run makes besides the frontend; after a failed generator all of it
// is still made.
const std::vector<std::string> backendAndWorkspace = {
    "backend/package.json", "backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",      "docker-compose.yml",
    "nginx/default.conf",   "docker/start.sh",       ".vscode/tasks.json",   ".vscode/launch.json", ".gitignore",
    ".dockerignore"};

// The first of Vite's two commands, named here because after its failure it is the only frontend
// command that may appear.
const std::string viteGenerator = "npx create-vite@latest frontend --template react-ts --no-interactive";

// Goes through the ways in which a generator can fail and expects the same treatment each time: no
// further command for the frontend, no frontend left behind, the backend and the workspace files
// complete, and status 1. What differs is the reason printed, and whether a failed command is
// counted.
TEST_F(MediumProject, AFailedGeneratorEndsTheFrontendStepsRemovesWhatItLeftAndTheRestIsMade) {
  writeFile(scratch.root / "elsewhere.json", "{\"scripts\": {}}\n");
  const std::string npxFailed = "Fehler beim Ausführen des Befehls npx: exit status 1\n";
  struct Case {
    std::string what;
    std::string frontend;  // "cra" or "vite"
    std::vector<std::string> env;
    std::string lines;  // after the generator's own line, before the backend's commands
    bool npxFailed;     // and so npm's setting was asked
    std::string summary;
  };
  // Two summaries, because a generator may end with status 0 and still deliver nothing usable. No
  // command has failed then, so only the skipped steps are named; when npx itself failed, the
  // count of one command comes first.
  const std::string skipped = "Das Projekt wurde mit Fehlern erstellt: die Schritte in frontend wurden übersprungen.\n";
  const std::string failedAndSkipped =
      "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen, die Schritte in frontend wurden "
      "übersprungen.\n";
  // Success of a generator is judged by whether frontend/package.json is a regular file, so a
  // missing one, a FIFO and a link lead to the same message. A FIFO opened for reading would block
  // until a writer came, and a link would lead out of the project. "Entfernt" appears only where
  // the generator left something; a plain failure of npx leaves no frontend.
  const Case cases[] = {
      {"npx fails", "cra", {"STANDIN_FAIL_MATCH=npx*"},
       npxFailed + "Die Schritte in frontend werden übersprungen: create-react-app ist fehlgeschlagen.\n", true,
       failedAndSkipped},
      {"a partial frontend and a failure", "cra", {"STANDIN_GENERATOR_PARTIAL=1"},
       npxFailed + "Die Schritte in frontend werden übersprungen: create-react-app ist fehlgeschlagen.\n"
                   "Entfernt: frontend, das create-react-app unvollständig hinterlassen hat.\n",
       true, failedAndSkipped},
      {"status 0 without a package.json", "cra", {"STANDIN_CRA_NO_PACKAGE=1"},
       "Die Schritte in frontend werden übersprungen: create-react-app hat keine frontend/package.json angelegt.\n"
       "Entfernt: frontend, das create-react-app unvollständig hinterlassen hat.\n",
       false, skipped},
      {"a FIFO as package.json", "cra", {"STANDIN_CRA_FIFO=1"},
       "Die Schritte in frontend werden übersprungen: create-react-app hat keine frontend/package.json angelegt.\n"
       "Entfernt: frontend, das create-react-app unvollständig hinterlassen hat.\n",
       false, skipped},
      {"a link as package.json", "cra", {"STANDIN_CRA_LINK=" + (scratch.root / "elsewhere.json").string()},
       "Die Schritte in frontend werden übersprungen: create-react-app hat keine frontend/package.json angelegt.\n"
       "Entfernt: frontend, das create-react-app unvollständig hinterlassen hat.\n",
       false, skipped},
      {"vite: npx fails", "vite", {"STANDIN_FAIL_MATCH=npx*"},
       npxFailed + "Die Schritte in frontend werden übersprungen: create-vite ist fehlgeschlagen.\n", true,
       failedAndSkipped},
      {"vite: a partial frontend and a failure", "vite", {"STANDIN_GENERATOR_PARTIAL=1"},
       npxFailed + "Die Schritte in frontend werden übersprungen: create-vite ist fehlgeschlagen.\n"
                   "Entfernt: frontend, das create-vite unvollständig hinterlassen hat.\n",
       true, failedAndSkipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    RunOptions options;
    options.env = c.env;
    options.args = {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", c.frontend};
    RunResult result = run("", options);
    const std::string generator = c.frontend == "vite" ? viteGenerator : frontendCommands[0];
    // The complete output again: the generator's line, the case's messages, the backend's three
    // commands and the summary. The success text must not appear at all. The question for npm's
    // setting is missing from the expected text because it is not shown to the user, while the log
    // below does contain it.
    EXPECT_EQ(withoutDefaultPortWarnings(result.out),
              start + "standin: " + generator + "\n" + c.lines +
                  standinLines({backendInit, mediumExpressInstall, mediumExpressDevTools}) + c.summary);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    // Built in the order byLane returns: the generator, then npm's setting if npx failed, then the
    // backend's commands. The rm for .git and the installs with --prefix frontend are absent,
    // which shows that the skipped steps really did not run.
    std::vector<std::string> recorded = {generator};
    if (c.npxFailed) recorded.push_back("npm config get yes");
    recorded.insert(recorded.end(), {backendInit + " (in backend)", mediumExpressInstall, mediumExpressDevTools});
    EXPECT_EQ(byLane(recordedCommands(scratch)), recorded);
    // symlink_status looks at the name itself. With exists alone, a dangling link left at frontend
    // would pass as removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.work / "frontend")));
    for (const std::string& file : backendAndWorkspace) EXPECT_TRUE(fs::is_regular_file(scratch.work / file)) << file;
  }
  // The target of the link from the case above. Removing the incomplete frontend must delete the
  // link and not touch what it points to.
  EXPECT_EQ(readFile(scratch.root / "elsewhere.json"), "{\"scripts\": {}}\n");
}

// The counterpart of the test before: here frontend existed before the run, so it is the user's
// and must come out unchanged, whatever the generator does. The steps for it are skipped and the
// status is 1, but backend and workspace are still made.
TEST_F(MediumProject, AFrontendOfTheUsersIsLeftAsItWasWhicheverGenerator) {
  for (const std::string frontend : {"cra", "vite"}) {
    SCOPED_TRACE(frontend);
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work / "frontend/src");
    writeFile(scratch.work / "frontend/package.json",
              "{\n  \"name\": \"mine\",\n  \"scripts\": {\"start\": \"vite --host\"},\n"
              "  \"dependencies\": {\"react\": \"^19.1.0\", \"react-dom\": \"^19.1.0\"}\n}\n");
    writeFile(scratch.work / "frontend/vite.config.ts", "export default {}\n");
    writeFile(scratch.work / "frontend/src/main.tsx", "// mine\n");
    // Taken before the run and compared after it, so that additions, removals and changes anywhere
    // below frontend are noticed, not just in the three files written here.
    const auto before = snapshot(scratch.work / "frontend");
    // Emptied by hand, because clearing the work directory does not reset the log and the second
    // turn would still see the first one's commands.
    writeFile(scratch.log, "");
    RunOptions options;
    // npm forbids the fetch: only create-react-app fails (create-vite, which
    // cancels in a directory that is not empty, ends with status 0).
    options.env = {"STANDIN_NPM_YES=false"};
    options.args = {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", frontend};
    RunResult result = run("", options);
    const std::string name = frontend == "vite" ? "create-vite" : "create-react-app";
    const std::string skipLine =
        "Die Schritte in frontend werden übersprungen: frontend/package.json bestand schon vor " + name + ".\n";
    // The reason given is the existing package.json, for both generators, even though one fails
    // and the other ends with status 0. That the user's file was there takes precedence over how
    // the generator ended.
    EXPECT_NE(result.out.find(skipLine + "standin: " + backendInit + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Entfernt"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("yes=false") != std::string::npos, frontend == "cra") << result.out;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(snapshot(scratch.work / "frontend"), before);
    // Installs for the frontend would rewrite the user's package.json, and an rm could take their
    // repository, so neither may occur in the log.
    for (const std::string& command : recordedCommands(scratch)) {
      EXPECT_EQ(command.find("--prefix frontend"), std::string::npos) << command;
      EXPECT_FALSE(command.starts_with("rm ")) << command;
    }
    for (const std::string& file : backendAndWorkspace) EXPECT_TRUE(fs::is_regular_file(scratch.work / file)) << file;

    // The dry run foresees it: the same line, the same status.
    options.args.push_back("--dry-run");
    writeFile(scratch.log, "");
    // Runs in the directory as the real run left it, with the user's frontend still in place. The
    // dry run must see that and print the same line, indented as part of the plan, and it must
    // start no command at all, hence the empty log.
    RunResult dry = run("", options);
    EXPECT_NE(dry.out.find("    " + skipLine), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find("--prefix frontend"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.exitStatus, 1);
    EXPECT_TRUE(recordedCommands(scratch).empty());
  }
}

// Without a package.json the tool cannot tell beforehand that the steps will be skipped, so the
// generator's result decides and the messages differ. What counts for the removal is only that the
// directory was there before the run: no "Entfernt", and the contents as they were.
TEST_F(MediumProject, AFrontendOfTheUsersWithoutAPackageJSONIsNotRemoved) {
  struct Case {
    std::string frontend, why;
  };
  const Case cases[] = {
      {"cra", "create-react-app ist fehlgeschlagen"},  // it refuses a directory with files
      {"vite", "create-vite hat keine frontend/package.json angelegt"},  // it cancels, with status 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontend);
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work / "frontend/src");
    writeFile(scratch.work / "frontend/src/main.tsx", "// mine\n");
    const auto before = snapshot(scratch.work / "frontend");
    RunOptions options;
    options.args = {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", c.frontend};
    RunResult result = run("", options);
    EXPECT_NE(result.out.find("Die Schritte in frontend werden übersprungen: " + c.why + ".\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Entfernt"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(snapshot(scratch.work / "frontend"), before);
  }
}

// Runs the same command twice in the same directory, the second time with the cause removed. The
// work directory is deliberately not emptied in between, so the second run meets the backend and
// workspace files of the first.
TEST_F(MediumProject, AfterAFailedGeneratorTheSameCommandWorksOnceTheCauseIsGone) {
  for (const std::string frontend : {"cra", "vite"}) {
    SCOPED_TRACE(frontend);
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    RunOptions options;
    options.args = {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", frontend};
    // First the network fails half-way, and npm says yes=false.
    options.env = {"STANDIN_GENERATOR_PARTIAL=1", "STANDIN_NPM_YES=false"};
    RunResult failed = run("", options);
    EXPECT_EQ(failed.exitStatus, 1);
    const std::string name = frontend == "vite" ? "create-vite" : "create-react-app";
    EXPECT_NE(failed.out.find("Die npm-Konfiguration sagt yes=false: npx holt " + name +
                              " nicht ohne Zustimmung. Erlauben für einen Lauf: npm_config_yes=true vor den Befehl "
                              "setzen (npm_config_yes=true geruest ...); auf Dauer: npm config set yes true.\n"
                              "Die Schritte in frontend werden übersprungen: " + name + " ist fehlgeschlagen.\n"),
              std::string::npos)
        << failed.out;
    // The condition for the second run to succeed. If the partial frontend stayed, the tool would
    // take it for the user's and skip its steps again.
    EXPECT_FALSE(exists("frontend"));

    // Only the environment is reset; the arguments stay, as the message promises that the same
    // command will work.
    options.env = {};
    RunResult again = run("", options);
    EXPECT_EQ(again.exitStatus, 0) << again.out;
    EXPECT_NE(again.out.find("Mittleres Projekt erfolgreich initialisiert.\n"), std::string::npos);
    EXPECT_EQ(again.out.find("Ersetzt"), std::string::npos) << "the first run's files are as the second writes them";
    if (frontend == "cra") {
      EXPECT_EQ(file("frontend/package.json"), rewrittenPackage);
    } else {
      EXPECT_NE(file("frontend/vite.config.ts").find("VitePWA({"), std::string::npos);
    }
  }
}

// Separates two decisions: whether npm is asked at all, which depends on npx having failed, and
// whether the explanation is shown, which needs the answer false as well.
TEST_F(MediumProject, NpmsSettingIsAskedOnlyAfterNpxFailedAndExplainedOnlyWhenItSaysFalse) {
  struct Case {
    std::vector<std::string> env;
    bool asked, explained;
  };
  // The last two cases have yes=false without a failed npx. In the fourth the generator ends with
  // status 0 but leaves no package.json, in the fifth all goes well. Neither may ask, since the
  // setting cannot be the cause there.
  const Case cases[] = {
      {{"STANDIN_FAIL_MATCH=npx*", "STANDIN_NPM_YES=false"}, true, true},
      {{"STANDIN_FAIL_MATCH=npx*", "STANDIN_NPM_YES=true"}, true, false},
      {{"STANDIN_FAIL_MATCH=npx*"}, true, false},  // npm's own default, null
      {{"STANDIN_CRA_NO_PACKAGE=1", "STANDIN_NPM_YES=false"}, false, false},
      {{"STANDIN_NPM_YES=false"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.front());
    emptyWork(scratch);
    RunOptions options;
    options.env = c.env;
    RunResult result = run(dialogueAnswers("express"), options);
    const auto recorded = recordedCommands(scratch);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "npm config get yes"), c.asked ? 1 : 0);
    EXPECT_EQ(result.out.find("yes=false") != std::string::npos, c.explained) << result.out;
  }
}

TEST_F(MediumProject, MissingScriptsAbortsAndLeavesThePackageAsGenerated) {
  // Nothing of the edit is written, not even the proxy before the failing change.
  const std::string generated = "{\"name\": \"frontend\", \"dependencies\": {\"react\": \"^18.3.1\"}}\n";
  RunResult result = run(dialogueAnswers("fastify"), generatorWrites(generated));
  // Status 2 with a panic on stderr, unlike the status 1 of failures that are reported and worked
  // around. A package.json that the edit cannot handle stops the run, so the workspace files that
  // come after the lanes are missing as well.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "panic: frontend/package.json: scripts not a valid object\n");
  EXPECT_EQ(result.out.find("erfolgreich"), std::string::npos);
  EXPECT_EQ(file("frontend/package.json"), generated);
  // Counts the direct entries of frontend. A temporary file left beside package.json by an
  // interrupted edit would make it four.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.work / "frontend"), fs::directory_iterator()), 3)
      << "src, public and package.json only";
  EXPECT_FALSE(exists(".vscode"));
  EXPECT_FALSE(exists(".gitignore"));
}

TEST_F(MediumProject, AHugePackageJSONAbortsUnreadAndStays) {
  // 200 GB, sparse: read whole it would end the tool for want of memory.
  RunOptions options;
  options.env = {"STANDIN_CRA_SIZE=200G"};
  RunResult result = run(dialogueAnswers("express"), options);
  // Refused because of its size before it is parsed, so the test needs neither the memory nor the
  // disk space. The message names the limit of 4 MiB, and the file keeps its full length.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "panic: frontend/package.json: die Datei ist zu groß (mehr als 4 MiB); so groß ist keine package.json eines "
            "Generators, sie bleibt unverändert\n");
  // 200 times 2^30 bytes, the 200G asked for above. The suffix ull is needed, since 200 << 30 does
  // not fit into an int.
  EXPECT_EQ(fs::file_size(scratch.work / "frontend/package.json"), 200ull << 30);
  EXPECT_FALSE(exists(".vscode"));
}

TEST_F(MediumProject, AnUnreadablePackageJSONAbortsAndStaysAsItWas) {
  // The closing brace of the outer object is missing; the one that is there closes scripts. The
  // text is thus cut off and not merely of the wrong shape, which leads to a parse error instead
  // of the message about scripts.
  const std::string broken = "{\"name\": \"frontend\", \"scripts\": {}\n";
  RunResult result = run(dialogueAnswers("express"), generatorWrites(broken));
  EXPECT_EQ(result.exitStatus, 2);
  // Only the beginning is compared, as the rest is the parser's own description of the error. The
  // file's name must come first so that the user knows which one to look at.
  EXPECT_TRUE(result.err.starts_with("panic: frontend/package.json: parse error")) << result.err;
  EXPECT_EQ(file("frontend/package.json"), broken);
  EXPECT_FALSE(exists(".vscode"));
}

TEST_F(MediumProject, AFailedCommandIsReportedTheRestRunsAndTheEndSaysSo) {
  RunOptions options;
  options.env = {"STANDIN_FAIL_MATCH=npm install --prefix frontend react*", "STANDIN_FAIL_STATUS=3"};
  RunResult result = run(dialogueAnswers("express"), options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("standin: " + frontendCommands[2] + "\nFehler beim Ausführen des Befehls npm: exit status 3\n"
                            "standin: " + frontendCommands[3] + "\nstandin: " + backendInit + "\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("standin: " + mediumExpressDevTools + "\n" +
                                   "Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n"))
      << result.out;
  // All seven commands ran, four for the frontend and three for the backend, despite the failure
  // of the third. Unlike a failed generator, a failed install does not end the frontend's steps,
  // so the edit of package.json is made too.
  EXPECT_EQ(recordedCommands(scratch).size(), 7u);
  EXPECT_EQ(file("frontend/package.json"), rewrittenPackage);
  EXPECT_TRUE(exists(".vscode/tasks.json"));
}

TEST_F(MediumProject, BackendDirectoryThatCannotBeCreatedEndsWithStatusOneAfterTheFrontend) {
  // A file at the name of the directory makes mkdir fail for any user, root included, which a test
  // based on permissions would not.
  writeFile(scratch.work / "backend", "a plain file\n");
  RunResult result = run(dialogueAnswers("express"));
  EXPECT_EQ(result.exitStatus, 1);
  // The backend's lane failed at once: its block shows then; the frontend's
  // goes on to its end.
  EXPECT_TRUE(blockAndRest(result.out, "Fehler beim Erstellen des Backend-Verzeichnisses: mkdir backend: not a directory\n",
                           dialogueOutput() + start + standinLines(frontendCommands)));
  // Compared without byLane: the backend's lane ended before its first command, so the log holds
  // one lane only and its order is fixed.
  EXPECT_EQ(recordedCommands(scratch), frontendCommands);
  // The files that follow the lanes are not written once a lane has failed in this way, in
  // contrast to a failed command, after which the run goes on to the end.
  EXPECT_FALSE(exists("Dockerfile"));
  EXPECT_EQ(file("backend"), "a plain file\n");
}

TEST_F(MediumProject, ProjectFilesAreReplacedWhileTheUsersIgnoreFileStays) {
  // Long on purpose: if the new text were written over the old without cutting the file off, a
  // tail of # signs would remain. The search for "####" below looks for that tail.
  writeFile(scratch.work / "Dockerfile", std::string(20000, '#') + "\n");
  writeFile(scratch.work / ".gitignore", "mine\n");
  RunResult result = run(dialogueAnswers("express"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(file("Dockerfile").starts_with("# Build-Phase"));
  EXPECT_EQ(file("Dockerfile").find("####"), std::string::npos);
  // The ignore file belongs to the user once it exists, so it is kept and not merged or replaced.
  // The missing .dockerignore is still created, which shows that each of the two is decided by
  // itself.
  EXPECT_EQ(file(".gitignore"), "mine\n");
  EXPECT_TRUE(exists(".dockerignore"));
}

TEST_F(MediumProject, OnlyTheGeneratorsOwnFreshRepositoryIsRemoved) {
  // A repository elsewhere, reachable through links the generator may leave.
  const fs::path other = scratch.root / "other-repo";
  // Two situations in which frontend/.git must survive: it was there before the generator, or it
  // is not a directory of its own. In both the rm is left out with a reason, and the rest of the
  // frontend's steps go on.
  struct Case {
    std::string what;
    std::vector<std::string> env;
    bool userRepository;  // frontend/.git holds the user's history before the run
    std::string line;     // why rm is skipped
  };
  const Case cases[] = {
      {"the user's repository", {}, true, "frontend/.git wird nicht entfernt: es bestand schon vor dem Generator.\n"},
      {"a link to another repository", {"STANDIN_CRA_GIT_LINK=" + other.string()}, false,
       "frontend/.git wird nicht entfernt: es ist kein Verzeichnis, sondern ein symbolischer Link oder eine Datei.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch.work);
    fs::create_directories(scratch.work);
    // The other repository is built anew for each case, so that damage done in one turn cannot be
    // mistaken for that of the next.
    fs::remove_all(other);
    fs::create_directories(other);
    writeFile(other / "HEAD", "ref: refs/heads/main\n");
    writeFile(scratch.log, "");
    if (c.userRepository) {
      fs::create_directories(scratch.work / "frontend/.git");
      writeFile(scratch.work / "frontend/.git/HEAD", "ref: refs/heads/mine\n");
    }
    RunOptions options;
    options.env = c.env;
    RunResult result = run(dialogueAnswers("express"), options);
    // The reason stands exactly where the echo of the rm would have been, between the generator
    // and the React install, hence indices 0 and 2 without 1. That the install follows shows that
    // the run was not stopped.
    const std::string expected = start + "standin: " + frontendCommands[0] + "\n" + c.line + "standin: " +
                                 frontendCommands[2] + "\n";
    // Skips the prompts by their length and compares only as much as the expected text is long, so
    // later output does not matter here.
    EXPECT_EQ(result.out.substr(dialogueOutput().size(), expected.size()), expected) << result.out;
    for (const std::string& command : recordedCommands(scratch)) EXPECT_FALSE(command.starts_with("rm ")) << command;
    EXPECT_EQ(readFile(other / "HEAD"), "ref: refs/heads/main\n");
    if (c.userRepository) {
      EXPECT_EQ(file("frontend/.git/HEAD"), "ref: refs/heads/mine\n");
    }
  }
}

TEST_F(MediumProject, FrontendThatTheGeneratorLeftAsALinkEndsTheRunBeforeAnythingIsWrittenThroughIt) {
  const fs::path other = scratch.root / "other-repo";
  // Gives the link's target a .git of its own. An rm -rf of ./frontend/.git would pass through the
  // link and delete exactly this directory, so HEAD is the evidence read at the end.
  fs::create_directories(other / ".git");
  writeFile(other / ".git/HEAD", "ref: refs/heads/main\n");
  RunOptions options;
  options.env = {"STANDIN_CRA_FRONTEND_LINK=" + other.string()};
  RunResult result = run(dialogueAnswers("express"), options);
  // The backend's lane, which ran beside it, goes to its end; nothing after
  // the lanes runs.
  EXPECT_EQ(result.out, dialogueOutput() + start + "standin: " + frontendCommands[0] + "\n" +
                            "Fehler: frontend ist ein symbolischer Link. In ein Verzeichnis, das über einen Link "
                            "erreicht wird, schreibt geruest nicht; es wird nichts weiter ausgeführt.\n" +
                            standinLines({backendInit, mediumExpressInstall, mediumExpressDevTools}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(byLane(recordedCommands(scratch)),
            (std::vector<std::string>{frontendCommands[0], backendInit + " (in backend)", mediumExpressInstall, mediumExpressDevTools}));
  EXPECT_EQ(readFile(other / ".git/HEAD"), "ref: refs/heads/main\n");
  // The backend's lane wrote its files, since it does not go through the link. The Dockerfile and
  // the editor files belong to the steps after the lanes, and those are dropped.
  EXPECT_TRUE(exists("backend/src/index.ts"));
  EXPECT_FALSE(exists("Dockerfile"));
  EXPECT_FALSE(exists(".vscode"));
}

}  // namespace
