#include "node_tools.h"

#include "messages.h"

namespace {

using PM = PackageManager;

// The framework and dotenv, which the backend needs to run; the small kind's
// express also compresses what it serves (fastify's plugin comes with the
// static one).
PackageSet frameworkPackages(std::string_view serverChoice, bool withStaticSite) {
  const bool express = serverChoice == "express";
  PackageSet set{"backend", {express ? "express" : "fastify", "dotenv"}, false};
  if (express && withStaticSite) set.packages.push_back("compression");
  return set;
}

// The type packages the backend compiles against: Node's own, and express's
// (fastify, its plugins and dotenv ship their types).
std::vector<std::string> frameworkTypes(std::string_view serverChoice, bool withStaticSite) {
  if (serverChoice != "express") return {"@types/node"};
  if (withStaticSite) return {"@types/express", "@types/compression", "@types/node"};
  return {"@types/express", "@types/node"};
}

// A package run once without installing it into the project: npx, or the
// manager's own runner. yarn 1 has none but `yarn create`, which runs
// create-<name>; anything else it runs through npx.
Command oneOff(PM manager, std::string package, std::vector<std::string> args, std::string_view createName = {}) {
  std::vector<std::string> words;
  std::string program;
  switch (manager) {
    case PM::Pnpm:
      program = "pnpm";
      words = {"dlx", std::move(package)};
      break;
    case PM::YarnBerry:
      program = "yarn";
      words = {"dlx", std::move(package)};
      break;
    case PM::Bun:
      program = "bunx";
      words = {std::move(package)};
      break;
    case PM::YarnClassic:
      if (!createName.empty()) {
        program = "yarn";
        words = {"create", std::string(createName)};
        break;
      }
      [[fallthrough]];
    case PM::Npm:
      program = "npx";
      words = {std::move(package)};
      break;
  }
  words.insert(words.end(), args.begin(), args.end());
  return {program, std::move(words), ""};
}

}  // namespace

std::string_view managerName(PackageManager manager) {
  switch (manager) {
    case PM::Pnpm:
      return "pnpm";
    case PM::YarnClassic:
    case PM::YarnBerry:
      return "yarn";
    case PM::Bun:
      return "bun";
    case PM::Npm:
      break;
  }
  return "npm";
}

std::string managerFromUserAgent(const char* userAgent) {
  const std::string_view agent = userAgent ? userAgent : "";
  for (std::string_view name : {"pnpm", "yarn", "bun"}) {
    if (agent.starts_with(name) && agent.size() > name.size() && agent[name.size()] == '/') return std::string(name);
  }
  return "npm";
}

Command managerVersionCommand(std::string_view name) { return {std::string(name), {"--version"}, ""}; }

PackageManager yarnByVersion(std::string_view version) {
  return version.starts_with("1.") || version.starts_with("0.") ? PM::YarnClassic : PM::YarnBerry;
}

std::string managerInstallHint(std::string_view name) {
  // bun's npm package brings the binary of the machine; so do the others'.
  return "npm install -g " + std::string(name);
}

std::vector<PackageSet> backendPackages(std::string_view serverChoice, bool withStaticSite) {
  std::vector<PackageSet> sets = {frameworkPackages(serverChoice, withStaticSite)};
  // express serves static files itself; fastify needs its plugins for them
  // and for compression.
  if (withStaticSite && serverChoice != "express") {
    sets.push_back({"backend", {"@fastify/static", "@fastify/compress"}, false});
  }
  // TypeScript 7 no longer has the compiler API that ts-node needs. The type
  // packages are needed to compile only, so they go to devDependencies with
  // the tools, which the image's production install leaves out.
  PackageSet tools{"backend", {"nodemon", "typescript@5", "ts-node"}, true};
  for (std::string& type : frameworkTypes(serverChoice, withStaticSite)) tools.packages.push_back(std::move(type));
  // The linter (npm run lint, backend/eslint.config.mjs). ESLint's major is
  // named: typescript-eslint's peer range lists each one it supports, and a
  // newer ESLint would fail the install until it does.
  for (const char* linter : {"eslint@10", "@eslint/js@10", "typescript-eslint"}) tools.packages.emplace_back(linter);
  sets.push_back(std::move(tools));
  return sets;
}

Command addCommand(PackageManager manager, const PackageSet& set) {
  if (manager == PM::Npm) {
    std::vector<std::string> args = {"install", "--prefix", set.dir};
    if (set.dev) args.push_back("--save-dev");
    args.insert(args.end(), set.packages.begin(), set.packages.end());
    return {"npm", std::move(args), ""};
  }
  // The others run in the package's directory, which each of them takes as the project.
  std::vector<std::string> args = {"add"};
  if (set.dev) args.push_back(manager == PM::Pnpm ? "--save-dev" : "--dev");
  args.insert(args.end(), set.packages.begin(), set.packages.end());
  return {std::string(managerName(manager)), std::move(args), set.dir};
}

Command installHereCommand(PackageManager manager, std::string_view dir) {
  return {std::string(managerName(manager)), {"install"}, std::string(dir)};
}

// npm init ignores --prefix and would write package.json into the project
// root, so it runs inside backend/.
Command backendInit() { return {"npm", {"init", "-y"}, "backend"}; }

std::string_view backendPackageJson() {
  // private: a project, not a package to publish
  return "{\n  \"name\": \"backend\",\n  \"version\": \"1.0.0\",\n  \"private\": true\n}\n";
}

std::string_view yarnBerrySettings() {
  return "# node_modules as npm lays it out, not Plug'n'Play: the image copies\n"
         "# node_modules, and the tools (ts-node, nodemon, the editor) expect it\n"
         "nodeLinker: node-modules\n";
}

std::string_view pnpmHoistedSettings() { return "node-linker=hoisted\n"; }

bool frontendWantsHoistedLayout(PackageManager manager, std::string_view frontend) {
  return manager == PM::Pnpm && frontend != "vite";
}

Command latestVersionQuery(std::string_view wanted) { return {"npm", {"view", std::string(wanted), "version", "--json"}, ""}; }

std::string packageNameOf(std::string_view wanted) {
  const std::size_t at = wanted.find('@', 1);
  return std::string(wanted.substr(0, at));
}

std::string caretRangeFrom(std::string_view answer) {
  // The last quoted version: the only one, or the newest of a list.
  const std::size_t close = answer.rfind('"');
  if (close == std::string_view::npos || close == 0) return {};
  const std::size_t open = answer.rfind('"', close - 1);
  if (open == std::string_view::npos) return {};
  const std::string_view version = answer.substr(open + 1, close - open - 1);
  if (!isVersionText(version)) return {};
  return "^" + std::string(version);
}

bool isVersionText(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  for (char c : text) {
    const bool fits = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                      c == '-' || c == '+';
    if (!fits) return false;
  }
  return true;
}

MediumFrontendCommands mediumProjectFrontendCommands() {
  // The generator's React 19 clashes with the template's testing library;
  // without --legacy-peer-deps the template install fails half-way, and React
  // 18 is what the template's sources build with.
  return {{"npx", {"--legacy-peer-deps", "create-react-app", "frontend", "--template", "cra-template-pwa-typescript"}, ""},
          {"rm", {"-rf", "./frontend/.git"}, ""}};
}

Command removeNpmInstall(std::string_view dir) {
  const std::string base = "./" + std::string(dir);
  return {"rm", {"-rf", base + "/node_modules", base + "/package-lock.json"}, ""};
}

PackageSet createReactAppPackages() { return {"frontend", {"react@18", "react-dom@18"}, false}; }

// src/setupProxy.js loads it; the 3 line is CommonJS, as react-scripts needs
PackageSet setupProxyPackages() { return {"frontend", {"http-proxy-middleware@3"}, true}; }

Command viteGenerator(PackageManager manager) {
  // --no-interactive: create-vite asks nothing, whatever its input and output are.
  return oneOff(manager, "create-vite@latest", {"frontend", "--template", "react-ts", "--no-interactive"}, "vite");
}

PackageSet vitePackages() { return {"frontend", {"vite-plugin-pwa", "@vite-pwa/assets-generator"}, true}; }

bool reactNativeInstallsItself(PackageManager manager) { return manager != PM::Pnpm; }

Command reactNativeCommand(bool withRepository, PackageManager manager, bool install) {
  // The react-native package's own init is gone; naming the template keeps the
  // CLI from looking for one of an unreleased react-native version.
  Command command = oneOff(manager, "@react-native-community/cli@latest",
                           {"init", std::string(reactNativeAppDir), "--template", "@react-native-community/template@latest"});
  // A repository of the app's own inside the project's would enter the
  // project's first commit as a bare reference, without the app's files.
  if (withRepository) command.args.push_back("--skip-git-init");
  // The CLI's own choice of manager knows npm, yarn and bun; pnpm installs after it.
  if (manager != PM::Npm && reactNativeInstallsItself(manager)) {
    command.args.insert(command.args.end(), {"--pm", std::string(managerName(manager))});
  }
  if (!install || !reactNativeInstallsItself(manager)) command.args.push_back("--skip-install");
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
      // Without -q: by hand, git's own words are welcome.
      {{"git", {"init"}, ""}, {"git", {"add", "-A"}, ""}, {"git", {"commit", "-m", firstCommitMessage()}, ""}},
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

Command scriptCommand(PackageManager manager, std::string_view script, std::string_view dir) {
  const bool shorthand = manager != PM::Bun && (script == "start" || script == "test");
  std::vector<std::string> args;
  if (!shorthand) args.emplace_back("run");
  args.emplace_back(script);
  return {std::string(managerName(manager)), std::move(args), std::string(dir)};
}

Command startBackendCommand(PackageManager manager) { return scriptCommand(manager, "dev", "backend"); }

Command startFrontendCommand(std::string_view frontend, PackageManager manager) {
  return scriptCommand(manager, frontend == "vite" ? "dev" : "start", "frontend");
}

Command startMetroCommand(PackageManager manager) {
  const std::string dir(reactNativeAppDir);
  switch (manager) {
    case PM::Pnpm:
      return {"pnpm", {"exec", "react-native", "start"}, dir};
    case PM::YarnClassic:
    case PM::YarnBerry:
      return {"yarn", {"react-native", "start"}, dir};
    case PM::Bun:
      return {"bunx", {"react-native", "start"}, dir};
    case PM::Npm:
      break;
  }
  return {"npx", {"react-native", "start"}, dir};
}

std::string frozenInstallLine(PackageManager manager) {
  switch (manager) {
    case PM::Pnpm:
      return "pnpm install --frozen-lockfile";
    case PM::YarnClassic:
      return "yarn install --frozen-lockfile";
    case PM::YarnBerry:
      return "yarn install --immutable";
    case PM::Bun:
      return "bun install --frozen-lockfile";
    case PM::Npm:
      break;
  }
  return "npm ci";
}

std::string productionInstallLine(PackageManager manager) {
  switch (manager) {
    case PM::Pnpm:
      return "pnpm install --frozen-lockfile --prod";
    case PM::YarnClassic:
      return "yarn install --frozen-lockfile --production";
    case PM::YarnBerry:
      // yarn 2 and later have no production install but this one, which
      // installs the dependencies of the project's one workspace
      return "yarn workspaces focus --all --production";
    case PM::Bun:
      return "bun install --frozen-lockfile --production";
    case PM::Npm:
      break;
  }
  return "npm ci --omit=dev";
}

std::string managerSetupLine(PackageManager manager, std::string_view version) {
  // Node.js 25 and later ship no corepack, and the Node image no yarn: each
  // manager comes from its npm package, in the version the user has.
  const std::string at = "@" + std::string(version);
  switch (manager) {
    case PM::Pnpm:
      return "npm install -g pnpm" + at;
    case PM::YarnClassic:
      return "npm install -g yarn" + at;
    case PM::YarnBerry:
      return "npm install -g @yarnpkg/cli-dist" + at;
    case PM::Bun:
      return "npm install -g bun" + at;
    case PM::Npm:
      break;
  }
  return {};
}

std::vector<std::string> lockFiles(PackageManager manager) {
  switch (manager) {
    case PM::Pnpm:
      return {"pnpm-lock.yaml"};
    case PM::YarnClassic:
      return {"yarn.lock"};
    case PM::YarnBerry:
      return {"yarn.lock", ".yarnrc.yml"};
    case PM::Bun:
      return {"bun.lock"};
    case PM::Npm:
      break;
  }
  return {"package-lock.json"};
}

Command imageBuildCommand(const std::string& image, const std::string& target) {
  Command command{"docker", {"build"}, ""};
  if (!target.empty()) command.args.insert(command.args.end(), {"--target", target});
  command.args.insert(command.args.end(), {"-t", image, "."});
  return command;
}

Command imagePushCommand(const std::string& image) { return {"docker", {"push", image}, ""}; }

Command kubernetesApplyCommand(const std::string& directory) { return {"kubectl", {"apply", "-k", directory}, ""}; }
