#include "workspace_defaults.h"

#include <string_view>

#include "file_system.h"
#include "project_fields.h"
#include "scaffold_steps.h"
#include "utils/dockkerignore.h"
#include "utils/git_ignore.h"
#include "vscode/launch_json_medium.h"
#include "vscode/launch_json_small.h"
#include "vscode/tasks_json_medium.h"
#include "vscode/tasks_json_small.h"

std::vector<Step> copy_default_files(const Ports& ports, const std::string& absoluteDir) {
  auto shown = [&](std::string_view path) {
    if (absoluteDir.empty()) return std::string(path);
    return absoluteDir + (absoluteDir.ends_with('/') ? "" : "/") + std::string(path);
  };
  auto ifMissing = [&](std::string path, std::string_view text, bool literal,
                       std::shared_ptr<const TemplateFields> data,
                       std::string failureText) -> Step {
    FileStep step = fileIfMissing(path, text, std::move(data), std::move(failureText));
    step.shownAs = shown(path);
    step.literal = literal;
    return step;
  };

  // Without a frontend port the project has no frontend to start or debug.
  const bool withFrontend = ports.FrontendPort != 0;
  const auto fields = std::make_shared<const TemplateFields>(templateFields(ports));
  return {
      // English in every language, as they always were.
      DirectoryStep{".vscode", DirectoryStep::Rule::ReportEnglish, "Error creating .vscode directory: %s",
                    shown(".vscode")},
      ifMissing(".gitignore", utils::Git_ignore, true, nullptr, "Error writing .gitignore: %s"),
      ifMissing(".dockerignore", utils::Dockkerignore, true, nullptr, "Error writing .dockerignore: %s"),
      ifMissing(".vscode/tasks.json", withFrontend ? vscode::TasksJsonMedium : vscode::TasksJsonSmall, false, fields,
                "Error writing tasks.json: %s"),
      ifMissing(".vscode/launch.json", withFrontend ? vscode::LaunchJsonMedium : vscode::LaunchJsonSmall, false, fields,
                "Error writing launch.json: %s"),
  };
}
