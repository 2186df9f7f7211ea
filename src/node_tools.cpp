#include "node_tools.h"

#include "messages.h"

namespace {

// npm init ignores --prefix and would write package.json into the project
// root, so it runs inside backend/.
Command backendInit() { return {"npm", {"init", "-y"}, "backend"}; }

// TypeScript 7 no longer has the compiler API that ts-node needs. The type
// packages are needed to compile only, so they go to devDependencies with
// the tools, which the image's production install leaves out.
Command backendDevTools(std::vector<std::string> typePackages) {
  std::vector<std::string> args = {"install", "--prefix", "backend", "--save-dev", "nodemon", "typescript@5", "ts-node"};
  args.insert(args.end(), typePackages.begin(), typePackages.end());
  return {"npm", std::move(args), ""};
}

// The framework and dotenv, which the backend needs to run.
Command frameworkInstall(std::string_view serverChoice) {
  const std::string framework = serverChoice == "express" ? "express" : "fastify";
  return {"npm", {"install", "--prefix", "backend", framework, "dotenv"}, ""};
}

// The type packages the backend compiles against. fastify ships its own
// types; there is no @types/fastify to install.
std::vector<std::string> frameworkTypes(std::string_view serverChoice) {
  if (serverChoice == "express") return {"@types/express", "@types/dotenv"};
  return {"@types/dotenv"};
}

}  // namespace

std::vector<Command> backendCommands(std::string_view serverChoice, bool withStaticSite) {
  std::vector<Command> commands = {backendInit(), frameworkInstall(serverChoice)};
  std::vector<std::string> types = frameworkTypes(serverChoice);
  // express serves static files itself; fastify needs its plugin.
  if (withStaticSite && serverChoice != "express") {
    commands.push_back({"npm", {"install", "--prefix", "backend", "@fastify/static"}, ""});
    types.push_back("@types/fastify-static");
  }
  commands.push_back(backendDevTools(std::move(types)));
  return commands;
}

MediumFrontendCommands mediumProjectFrontendCommands() {
  // The generator's React 19 clashes with the template's testing library;
  // without --legacy-peer-deps the template install fails half-way, and React
  // 18 is what the template's sources build with.
  return {{"npx", {"--legacy-peer-deps", "create-react-app", "frontend", "--template", "cra-template-pwa-typescript"}, ""},
          {"rm", {"-rf", "./frontend/.git"}, ""},
          {"npm", {"install", "--prefix", "frontend", "react@18", "react-dom@18"}, ""}};
}

ViteFrontendCommands mediumProjectViteCommands() {
  // --no-interactive: create-vite asks nothing, whatever its input and output are.
  // One install: naming the PWA plugin installs the template's own
  // dependencies with it, in one resolution of the tree instead of two.
  return {{"npx", {"create-vite@latest", "frontend", "--template", "react-ts", "--no-interactive"}, ""},
          {{"npm",
            {"install", "--prefix", "frontend", "--save-dev", "vite-plugin-pwa", "@vite-pwa/assets-generator"},
            ""}}};
}

Command reactNativeCommand(bool withRepository) {
  // The react-native package's own init is gone; naming the template keeps the
  // CLI from looking for one of an unreleased react-native version.
  Command command{"npx",
                  {"@react-native-community/cli@latest", "init", "MyReactNativeApp", "--template",
                   "@react-native-community/template@latest"},
                  ""};
  // A repository of the app's own inside the project's would enter the
  // project's first commit as a bare reference, without the app's files.
  if (withRepository) command.args.push_back("--skip-git-init");
  return command;
}

Command npmConfigYesCommand() { return {"npm", {"config", "get", "yes"}, ""}; }

Command nodeVersionCommand() { return {"node", {"--version"}, ""}; }

GitCommands gitCommands() {
  // useConfigOnly: an identity git would only guess from the user and host
  // names is none the user chose; the commit itself then takes the
  // configured one. Quiet: git's hints and the list of every file committed
  // would bury the tool's own lines.
  return {
      {"git", {"rev-parse", "--is-inside-work-tree"}, ""},
      {"git", {"-c", "user.useConfigOnly=true", "var", "GIT_AUTHOR_IDENT"}, ""},
      {"git", {"-c", "user.useConfigOnly=true", "var", "GIT_COMMITTER_IDENT"}, ""},
      {"git", {"init", "-q"}, ""},
      {"git", {"add", "-A"}, ""},
      {"git", {"commit", "-q", "-m", firstCommitMessage()}, ""},
      {"rm", {"-rf", "./.git"}, ""},
  };
}

std::string firstCommitMessage() { return tr("Projektgerüst von geruest"); }

std::vector<std::pair<std::string, std::string>> backendScripts(bool withStaticSite) {
  // The compiled entry looks for the site in dist/static; node copies it
  // there, so that the script runs the same in every shell npm may use.
  const std::string copyStatic =
      "node -e \"const fs = require('fs'); fs.rmSync('dist/static', { recursive: true, force: true }); "
      "fs.cpSync('src/static', 'dist/static', { recursive: true });\"";
  return {
      {"dev", "nodemon --watch src --ext ts,json --exec ts-node src/index.ts"},
      {"build", withStaticSite ? "tsc && " + copyStatic : "tsc"},
      {"start", "node dist/index.js"},
      // Node's own test runner with ts-node's hook, as the editor's test configuration runs it
      {"test", "node -r ts-node/register --test test/index.test.ts"},
  };
}

Command startBackendCommand() { return {"npm", {"run", "dev"}, "backend"}; }

Command startFrontendCommand(std::string_view frontend) {
  if (frontend == "vite") return {"npm", {"run", "dev"}, "frontend"};
  return {"npm", {"start"}, "frontend"};
}

Command startMetroCommand() { return {"npx", {"react-native", "start"}, "MyReactNativeApp"}; }
