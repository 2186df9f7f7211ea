#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_runner.h"
#include "package_manager.h"

// Every external command line the scaffolders run or tell the user to run,
// in one table: one column for each package manager.

// "npm", "pnpm", "yarn" or "bun": the program, and the name --pm takes.
std::string_view managerName(PackageManager manager);

// The manager a package manager's user agent names ("pnpm/9.1.0 npm/? node/v20…",
// as `pnpm create` sets npm_config_user_agent): "npm", "pnpm", "yarn" or
// "bun"; "npm" for none or any other.
std::string managerFromUserAgent(const char* userAgent);

// The manager asked for its version (also: whether it is there at all).
Command managerVersionCommand(std::string_view name);

// yarn by its version: 1.x is classic, anything later berry.
PackageManager yarnByVersion(std::string_view version);

// How the manager is had where it is missing (the line of a missing --pm).
std::string managerInstallHint(std::string_view name);

// Packages that one install adds to dir/package.json.
struct PackageSet {
  std::string dir;  // "backend", "frontend"
  std::vector<std::string> packages;  // as the install names them: "express", "typescript@5"
  bool dev = false;                   // devDependencies
};

// The backend's installs (the framework, then the tools and type packages);
// withStaticSite: with what serving backend/src/static needs.
std::vector<PackageSet> backendPackages(std::string_view serverChoice, bool withStaticSite);

// The install that adds the set.
Command addCommand(PackageManager manager, const PackageSet& set);
// The install of everything dir/package.json declares, run in dir (by the
// tool, and as the next steps and the tasks tell it): "pnpm install".
Command installHereCommand(PackageManager manager, std::string_view dir);

// npm's init of the backend (its package.json; the installs of
// backendPackages follow).
Command backendInit();
// The backend's package.json for the other managers, whose inits make more
// than one (yarn 2 and later a repository, bun a sample project) or refuse
// an existing one (pnpm).
std::string_view backendPackageJson();

// yarn 2 and later install in Plug'n'Play mode unless told otherwise: no
// node_modules, which the images copy and the tools expect. The settings
// file that keeps node_modules, written beside each package.json.
std::string_view yarnBerrySettings();

// pnpm's layout links each package's own dependencies only; the React Native
// app (Metro, the native builds) and create-react-app's react-scripts (its
// jest and ESLint types and plugins) expect npm's flat node_modules. The
// .npmrc that makes pnpm lay it out so, beside their package.json.
std::string_view pnpmHoistedSettings();
// Whether the medium kind's frontend gets that .npmrc: pnpm with create-react-app.
bool frontendWantsHoistedLayout(PackageManager manager, std::string_view frontend);

// The registry's newest version of a package as an install names it
// ("typescript@5", "express"), as npm (shipped with Node.js) tells it: for
// --no-install, which declares what an install would add. Its answer is JSON: one version, or a list of them
// (the last the newest).
Command latestVersionQuery(std::string_view wanted);
// The name alone of a package as an install names it ("@types/express@1" →
// "@types/express").
std::string packageNameOf(std::string_view wanted);
// The range an install would write for the newest version in the query's
// answer ("^5.9.3"); empty when the answer holds none.
std::string caretRangeFrom(std::string_view answer);
// Whether the text reads as a version ("5.9.3", "1.0.0-rc.1"): a digit first,
// then digits, letters, ".", "-" and "+" only; nothing a shell or a file
// would take for more.
bool isVersionText(std::string_view text);

// The React app generator and the removal of the repository it makes.
struct MediumFrontendCommands {
  Command generator;
  Command removeGit;
};
// create-react-app installs with npm whatever started it (yarn aside, which
// it would run itself): it always runs through npx, and for another manager
// its node_modules and package-lock.json go again (removeNpmInstall) before
// that manager's install.
MediumFrontendCommands mediumProjectFrontendCommands();
Command removeNpmInstall(std::string_view dir);
// What the frontend's install adds after create-react-app, and the
// development server's proxy middleware (src/setupProxy.js).
PackageSet createReactAppPackages();
PackageSet setupProxyPackages();

// The Vite frontend's generator: create-vite's React template (no
// repository of its own).
Command viteGenerator(PackageManager manager);
// What the Vite frontend's install adds to create-vite's package.json: the
// PWA plugin with its icon generator.
PackageSet vitePackages();

// withRepository: the project root becomes the repository (--git), so the
// app gets none of its own.
// install false (--no-install), or pnpm, which the CLI cannot install with:
// the CLI installs nothing (the tool then installs, for pnpm).
Command reactNativeCommand(bool withRepository, PackageManager manager, bool install);
// Whether the CLI installs the app itself; where not, the tool runs the
// manager's install (installHereCommand) in the app's directory.
bool reactNativeInstallsItself(PackageManager manager);
// The app's directory.
inline constexpr std::string_view reactNativeAppDir = "MyReactNativeApp";

// The Node.js found on PATH, asked for its version.
Command nodeVersionCommand();

// The project's repository (--git): the questions asked before it is made
// (each answered by git itself), the three commands that make it, the
// questions about what `add` staged, and the removal of a .git they left
// half-made. Every git command runs in the project directory with git's
// variables that would point it at another repository, index or work tree
// removed from its environment.
struct GitCommands {
  Command insideWorkTree;  // prints "true" inside a work tree (or "false" in a .git); fails outside
  // The same question with every owner's repository taken as safe: succeeds
  // where the first failed only because git does not trust the repository's
  // owner (safe.directory).
  Command insideAnyOwnersWorkTree;
  Command authorIdentity;  // fail when git has no configured identity
  Command committerIdentity;
  Command init;
  Command add;
  // Each lists what is staged of its kind (NUL-separated): installed
  // packages, environment files other than examples, build output (the
  // build directories are the pathspecs after "--").
  Command stagedPackages;
  Command stagedSecrets;
  Command stagedBuildOutput;
  Command commit;
  Command removeRepository;
  // init, add and commit as the user runs them where the tool could not.
  std::vector<Command> byHand;
};
GitCommands gitCommands();
// The first commit's message.
std::string firstCommitMessage();

// npm's setting that decides whether npx may fetch a package without asking
// ("true", "false" or "null" on standard output).
Command npmConfigYesCommand();

// The backend's package.json scripts, each a name and its command line:
// "dev" (restarts on changes below src), "build" (the project's own
// TypeScript; with the static site copied beside the compiled entry),
// "start" (the compiled entry), "test" (the sample test, in place of npm
// init's placeholder that fails) and "lint" (ESLint).
std::vector<std::pair<std::string, std::string>> backendScripts(bool withStaticSite);

// A package.json script as the user runs it in dir: "start" and "test" by
// the shorthand npm, pnpm and yarn have for them ("npm test"), any other
// with "run", as is every script of bun's (whose own test and start are no
// script runners): "bun run test".
Command scriptCommand(PackageManager manager, std::string_view script, std::string_view dir);

// For the next steps: the backend as the "Start Backend" task starts it, the
// frontend's development server, and Metro of the React Native app.
Command startBackendCommand(PackageManager manager);
Command startFrontendCommand(std::string_view frontend, PackageManager manager);
Command startMetroCommand(PackageManager manager);

// The image's lines: the install of exactly what the lock file holds, the
// same without the development tools, and the manager's own install where the Node image lacks it (version: the user's,
// so that it reads the lock file it wrote; empty for npm, which the image has).
std::string frozenInstallLine(PackageManager manager);
std::string productionInstallLine(PackageManager manager);
std::string managerSetupLine(PackageManager manager, std::string_view version);
// The files beside package.json that the install reads: the lock file, and
// for yarn 2 and later its settings.
std::vector<std::string> lockFiles(PackageManager manager);

// For the next steps of --deploy kubernetes: an image built from the
// project's Dockerfile (a target of it, or its last stage when empty), its
// push, and the kustomize base applied.
Command imageBuildCommand(const std::string& image, const std::string& target);
Command imagePushCommand(const std::string& image);
Command kubernetesApplyCommand(const std::string& directory);
