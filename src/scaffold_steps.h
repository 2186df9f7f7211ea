#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "plan.h"

// What the scaffolders share when they build their plans.

// Where the project is made.
struct ProjectPlace {
  std::string shownDir;     // the directory as the user named it; empty: the working directory
  std::string absoluteDir;  // its absolute path for messages that name one; empty when unknown
};

// The Config's fields, once for all of a plan's templates.
std::shared_ptr<const TemplateFields> sharedFields(const Config& config);

// The step that writes a project file from its template.
FileStep projectFile(std::string path, std::string_view templateText, std::shared_ptr<const TemplateFields> data);

// The step that writes a file only where nothing exists yet; a failure is
// reported with failureText and counted.
FileStep fileIfMissing(std::string path, std::string_view text, std::shared_ptr<const TemplateFields> data,
                       std::string failureText);

// The backend in backend/ (its directory made before): the installs, the
// package.json scripts, tsconfig.json and eslint.config.mjs. withStaticSite: the backend serves
// backend/src/static.
// With another manager than npm, backend/package.json is the tool's own
// (written where missing); yarn 2 and later get their settings beside it.
std::vector<Step> backendSetup(const Config& config, bool withStaticSite,
                               const std::shared_ptr<const TemplateFields>& data);

// A file of the package manager's (its settings, the tool's own
// package.json), written as it stands where nothing exists yet; a failure is
// reported and counted.
FileStep managerFile(std::string path, std::string_view text);

// The install of a set of packages (--no-install: their declaration).
Step packageInstall(const Config& config, const PackageSet& set, std::string label);

// yarn 2 and later: the settings that keep node_modules, and an empty
// yarn.lock that makes dir a project of its own (yarn takes the topmost
// package.json above without one); nothing for another manager.
std::vector<Step> yarnBerryFiles(const Config& config, const std::string& dir);

// What a generator's failure is explained by when `command` runs npx, which
// may refuse to fetch `package` (FetchConsent); none for any other program
// (the other managers' runners, `yarn create`), which fetch without asking.
std::optional<FetchConsent> npxConsent(const Command& command, std::string package);

// backend/test with the sample test from `testTemplate`: what the editor's
// test configuration and the backend's npm test run.
std::vector<Step> sampleTest(std::string_view testTemplate, std::shared_ptr<const TemplateFields> data);

// The label of the frontend's step lines at a terminal: what a command is for.
std::string frontendLabel();

// The data of the editor templates, from the answers.
Ports editorPorts(const Config& config);

// The project's repository with its first commit (--git), the last step of a
// plan. `nestedRepositories`: where a generator could have left a repository
// of its own.
Step repositoryStep(const ProjectPlace& place, std::vector<std::string> nestedRepositories);

// The commands as a line to paste where the tool was started: with the cd
// into `directory` of the project ("" for its root) where that is elsewhere.
std::string inProject(const ProjectPlace& place, std::string_view directory, std::string_view commands);

// The "Nächste Schritte:" block: each entry a label and a command or address;
// `inProject` entries are commands to run in a directory of the project
// (relative to it, "" for its root), which get the cd into it.
struct NextStep {
  std::string label;
  std::string text;
  std::optional<std::string> inProject;
};
std::vector<std::string> nextStepLines(const ProjectPlace& place, const std::vector<NextStep>& steps);

// The next step that runs `command` in its working directory.
NextStep commandNextStep(std::string label, const Command& command);

// Where --no-install leaves the installs to the user: one next step for
// each directory, first of all (none after a full run).
std::vector<NextStep> installNextSteps(const Config& config,
                                       const std::vector<std::pair<std::string, std::string>>& labelledDirs);
