#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_runner.h"

// Every external command line the scaffolders run or tell the user to run,
// in one table.

// The backend's npm init and installs (the framework, then the tools and
// type packages); withStaticSite: with what serving backend/src/static needs.
std::vector<Command> backendCommands(std::string_view serverChoice, bool withStaticSite);

// The React app generator, the removal of the repository it makes, the
// frontend's install, and the development server's proxy middleware.
struct MediumFrontendCommands {
  Command generator;
  Command removeGit;
  Command install;
  Command proxyInstall;
};
MediumFrontendCommands mediumProjectFrontendCommands();

// The Vite frontend: create-vite's React template (no repository of its
// own), then its install and the PWA plugin with its icon generator.
struct ViteFrontendCommands {
  Command generator;
  std::vector<Command> installs;
};
ViteFrontendCommands mediumProjectViteCommands();

// withRepository: the project root becomes the repository (--git), so the
// app gets none of its own.
Command reactNativeCommand(bool withRepository = false);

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

// For the next steps: the backend as the "Start Backend" task starts it, the
// frontend's development server, and Metro of the React Native app.
Command startBackendCommand();
Command startFrontendCommand(std::string_view frontend);
Command startMetroCommand();

// For the next steps of --deploy kubernetes: an image built from the
// project's Dockerfile (a target of it, or its last stage when empty), its
// push, and the kustomize base applied.
Command imageBuildCommand(const std::string& image, const std::string& target);
Command imagePushCommand(const std::string& image);
Command kubernetesApplyCommand(const std::string& directory);
