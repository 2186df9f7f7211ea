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
  // The linter (npm run lint, backend/eslint.config.mjs). ESLint's major is
  // named: typescript-eslint's peer range lists each one it supports, and a
  // newer ESLint would fail the install until it does.
  for (const char* linter : {"eslint@10", "@eslint/js@10", "typescript-eslint"}) args.emplace_back(linter);
  return {"npm", std::move(args), ""};
}

// The framework and dotenv, which the backend needs to run; the small kind's
// express also compresses what it serves (fastify's plugin comes with the
// static one).
Command frameworkInstall(std::string_view serverChoice, bool withStaticSite) {
  const bool express = serverChoice == "express";
  std::vector<std::string> args = {"install", "--prefix", "backend", express ? "express" : "fastify", "dotenv"};
  if (express && withStaticSite) args.push_back("compression");
  return {"npm", std::move(args), ""};
}

// The type packages the backend compiles against: Node's own, and express's
// (fastify, its plugins and dotenv ship their types).
std::vector<std::string> frameworkTypes(std::string_view serverChoice, bool withStaticSite) {
  if (serverChoice != "express") return {"@types/node"};
  if (withStaticSite) return {"@types/express", "@types/compression", "@types/node"};
  return {"@types/express", "@types/node"};
}

}  // namespace

std::vector<Command> backendCommands(std::string_view serverChoice, bool withStaticSite) {
  std::vector<Command> commands = {backendInit(), frameworkInstall(serverChoice, withStaticSite)};
  // express serves static files itself; fastify needs its plugins for them
  // and for compression.
  if (withStaticSite && serverChoice != "express") {
    commands.push_back({"npm", {"install", "--prefix", "backend", "@fastify/static", "@fastify/compress"}, ""});
  }
  commands.push_back(backendDevTools(frameworkTypes(serverChoice, withStaticSite)));
  return commands;
}

MediumFrontendCommands mediumProjectFrontendCommands() {
  // The generator's React 19 clashes with the template's testing library;
  // without --legacy-peer-deps the template install fails half-way, and React
  // 18 is what the template's sources build with.
  return {{"npx", {"--legacy-peer-deps", "create-react-app", "frontend", "--template", "cra-template-pwa-typescript"}, ""},
          {"rm", {"-rf", "./frontend/.git"}, ""},
          {"npm", {"install", "--prefix", "frontend", "react@18", "react-dom@18"}, ""},
          // src/setupProxy.js loads it; the 3 line is CommonJS, as react-scripts needs
          {"npm", {"install", "--prefix", "frontend", "--save-dev", "http-proxy-middleware@3"}, ""}};
}

ViteFrontendCommands mediumProjectViteCommands() {
  // --no-interactive: create-vite asks nothing, whatever its input and output are.
  return {{"npx", {"create-vite@latest", "frontend", "--template", "react-ts", "--no-interactive"}, ""},
          {{"npm", {"install", "--prefix", "frontend"}, ""},
           {"npm",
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

namespace {

// What git takes from the environment to find another repository, index,
// object store or work tree than the one in the working directory: the list
// that `git rev-parse --local-env-vars` prints (git 2.39), less the
// configuration given with -c (GIT_CONFIG_PARAMETERS, GIT_CONFIG_COUNT),
// which git itself keeps when it runs a command in another repository, plus
// GIT_NAMESPACE, which redirects the refs.
const std::vector<std::string> gitRepositoryVariables = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CONFIG", "GIT_OBJECT_DIRECTORY", "GIT_DIR", "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE", "GIT_GRAFT_FILE", "GIT_INDEX_FILE", "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX", "GIT_INTERNAL_SUPER_PREFIX", "GIT_SHALLOW_FILE", "GIT_COMMON_DIR", "GIT_NAMESPACE",
};

Command git(std::vector<std::string> args) { return {"git", std::move(args), "", gitRepositoryVariables}; }

// What is staged below the pathspecs, NUL-separated.
Command stagedBelow(std::vector<std::string> pathspecs) {
  std::vector<std::string> args = {"ls-files", "-z", "--cached", "--"};
  args.insert(args.end(), pathspecs.begin(), pathspecs.end());
  return git(std::move(args));
}

}  // namespace

GitCommands gitCommands() {
  // useConfigOnly: an identity git would only guess from the user and host
  // names is none the user chose; the commit itself then takes the
  // configured one. Quiet: git's hints and the list of every file committed
  // would bury the tool's own lines.
  return {
      git({"rev-parse", "--is-inside-work-tree"}),
      git({"-c", "safe.directory=*", "rev-parse", "--is-inside-work-tree"}),
      git({"-c", "user.useConfigOnly=true", "var", "GIT_AUTHOR_IDENT"}),
      git({"-c", "user.useConfigOnly=true", "var", "GIT_COMMITTER_IDENT"}),
      git({"init", "-q"}),
      git({"add", "-A"}),
      stagedBelow({":(glob)**/node_modules", ":(glob)**/node_modules/**"}),
      stagedBelow({":(glob)**/.env", ":(glob)**/.env.*", ":(glob,exclude)**/.env.example"}),
      stagedBelow({"backend/dist", "frontend/build", "frontend/dist"}),
      git({"commit", "-q", "-m", firstCommitMessage()}),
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
      // ESLint over the backend, as eslint.config.mjs says
      {"lint", "eslint ."},
  };
}

Command startBackendCommand() { return {"npm", {"run", "dev"}, "backend"}; }

Command startFrontendCommand(std::string_view frontend) {
  if (frontend == "vite") return {"npm", {"run", "dev"}, "frontend"};
  return {"npm", {"start"}, "frontend"};
}

Command startMetroCommand() { return {"npx", {"react-native", "start"}, "MyReactNativeApp"}; }

Command imageBuildCommand(const std::string& image, const std::string& target) {
  Command command{"docker", {"build"}, ""};
  if (!target.empty()) command.args.insert(command.args.end(), {"--target", target});
  command.args.insert(command.args.end(), {"-t", image, "."});
  return command;
}

Command imagePushCommand(const std::string& image) { return {"docker", {"push", image}, ""}; }

Command kubernetesApplyCommand(const std::string& directory) { return {"kubectl", {"apply", "-k", directory}, ""}; }
