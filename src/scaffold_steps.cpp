#include "scaffold_steps.h"

#include <algorithm>

#include "file_system.h"
#include "messages.h"
#include "node_tools.h"
#include "project_fields.h"
#include "shell_words.h"
#include "text.h"
#include "textbausteine/backend_eslint_config.h"
#include "textbausteine/backend_ts_config.h"

std::shared_ptr<const TemplateFields> sharedFields(const Config& config) {
  return std::make_shared<const TemplateFields>(templateFields(config));
}

FileStep projectFile(std::string path, std::string_view templateText, std::shared_ptr<const TemplateFields> data) {
  FileStep step;
  step.path = std::move(path);
  step.rule = FileStep::Rule::Replace;
  step.text = templateText;
  step.data = std::move(data);
  return step;
}

FileStep fileIfMissing(std::string path, std::string_view text, std::shared_ptr<const TemplateFields> data,
                       std::string failureText) {
  FileStep step;
  step.path = std::move(path);
  step.rule = FileStep::Rule::IfMissing;
  step.text = text;
  step.data = std::move(data);
  step.failureText = std::move(failureText);
  return step;
}

namespace {

std::string backendLabel() { return laneLabel(Lane::Backend); }

}  // namespace

Step packageInstall(const Config& config, const PackageSet& set, std::string label) {
  if (!config.Install) return DependenciesStep{set};
  return CommandStep{addCommand(config.Manager, set), std::move(label), std::nullopt};
}

FileStep managerFile(std::string path, std::string_view text) {
  std::string failure = tr("Fehler beim Schreiben von %s: %%s", {path});
  FileStep step = fileIfMissing(std::move(path), text, nullptr, std::move(failure));
  step.literal = true;
  return step;
}

std::vector<Step> yarnBerryFiles(const Config& config, const std::string& dir) {
  if (config.Manager != PackageManager::YarnBerry) return {};
  return {managerFile(joinPath(dir, ".yarnrc.yml"), yarnBerrySettings()), managerFile(joinPath(dir, "yarn.lock"), "")};
}

std::optional<FetchConsent> npxConsent(const Command& command, std::string package) {
  if (command.name != "npx") return std::nullopt;
  return FetchConsent{npmConfigYesCommand(), std::move(package)};
}

std::vector<Step> backendSetup(const Config& config, bool withStaticSite,
                               const std::shared_ptr<const TemplateFields>& data) {
  std::vector<Step> steps;
  if (config.Manager == PackageManager::Npm) {
    // npm init only: the installs follow below
    steps.push_back(CommandStep{backendInit(), backendLabel(), std::nullopt});
  } else {
    steps.push_back(managerFile("backend/package.json", backendPackageJson()));
    for (Step& step : yarnBerryFiles(config, "backend")) steps.push_back(std::move(step));
  }
  for (const PackageSet& set : backendPackages(config.ServerChoice, withStaticSite)) {
    steps.push_back(packageInstall(config, set, backendLabel()));
  }
  steps.push_back(
      PackageScriptsStep{"backend", backendScripts(withStaticSite), tr("Fehler beim Eintragen der Skripte: %s")});
  steps.push_back(projectFile("backend/tsconfig.json", textbausteine::BackendTsConfigTemplate, data));
  steps.push_back(projectFile("backend/eslint.config.mjs", textbausteine::BackendEslintConfigTemplate, data));
  return steps;
}

std::vector<Step> sampleTest(std::string_view testTemplate, std::shared_ptr<const TemplateFields> data) {
  return {
      DirectoryStep{"backend/test", DirectoryStep::Rule::ExitOne, tr("Fehler beim Erstellen des Testverzeichnisses: %s"),
                    ""},
      projectFile("backend/test/index.test.ts", testTemplate, std::move(data)),
  };
}

std::string frontendLabel() { return laneLabel(Lane::Frontend); }

Ports editorPorts(const Config& config) {
  return Ports{config.FrontendPort, config.BackendPort, config.Frontend, config.DirName, config.Manager};
}

Step repositoryStep(const ProjectPlace& place, std::vector<std::string> nestedRepositories) {
  GitCommands git = gitCommands();
  std::string byHand;
  for (const Command& command : git.byHand) byHand += (byHand.empty() ? "" : " && ") + commandLine(command);
  return RepositoryStep{std::move(git), std::move(nestedRepositories), tr("Git"), inProject(place, "", byHand)};
}

std::string inProject(const ProjectPlace& place, std::string_view directory, std::string_view commands) {
  // Relative to where the tool was started, so that the line can be pasted
  // into the same shell.
  std::string dir = place.shownDir.empty() ? std::string(directory) : joinPath(place.shownDir, directory);
  if (dir.starts_with('-')) dir = "./" + dir;  // not an option of cd
  if (dir.empty() || dir == ".") return std::string(commands);
  return "cd " + shellQuote(dir) + " && " + std::string(commands);
}

std::vector<std::string> nextStepLines(const ProjectPlace& place, const std::vector<NextStep>& steps) {
  std::size_t width = 0;
  for (const NextStep& step : steps) width = std::max(width, characterCount(step.label));
  std::vector<std::string> lines = {tr("Nächste Schritte:")};
  for (const NextStep& step : steps) {
    const std::string text = step.inProject ? inProject(place, *step.inProject, step.text) : step.text;
    lines.push_back("  " + step.label + ":" + std::string(width - characterCount(step.label) + 1, ' ') + text);
  }
  return lines;
}

std::vector<NextStep> installNextSteps(const Config& config,
                                       const std::vector<std::pair<std::string, std::string>>& labelledDirs) {
  std::vector<NextStep> steps;
  if (config.Install) return steps;
  for (const auto& [label, dir] : labelledDirs) steps.push_back(commandNextStep(label, installHereCommand(config.Manager, dir)));
  return steps;
}

NextStep commandNextStep(std::string label, const Command& command) {
  return {std::move(label), commandLine(command), command.workingDir};
}
