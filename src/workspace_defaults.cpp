#include "workspace_defaults.h"

#include <string>
#include <string_view>

#include "config.h"
#include "console.h"
#include "file_system.h"
#include "file_writers.h"
#include "utils/dockkerignore.h"
#include "utils/git_ignore.h"
#include "vscode/launch_json_medium.h"
#include "vscode/launch_json_small.h"
#include "vscode/tasks_json_medium.h"
#include "vscode/tasks_json_small.h"

namespace {

void reportIfFailed(std::string_view what, const MaybeError& error) {
  if (error) sayLine(std::string(what) + " " + error->text);
}

}  // namespace

void copy_default_files(std::int64_t frontendPort, std::int64_t backendPort) {
  auto currentDir = currentDirectory();
  if (auto* error = std::get_if<Error>(&currentDir)) {
    sayLine("Error getting current directory: " + error->text);
    return;
  }
  // The files are reached by their relative paths, which the safe writer
  // walks without following links; the messages name the absolute ones.
  const std::string& dir = std::get<std::string>(currentDir);
  const std::string vscodeDst = joinPath(dir, ".vscode");

  reportIfFailed("Error creating .vscode directory:", createDirIfNotExists(".vscode", vscodeDst));
  reportIfFailed("Error writing .gitignore:",
                 writeFileIfNotExists(".gitignore", utils::Git_ignore, joinPath(dir, ".gitignore")));
  reportIfFailed("Error writing .dockerignore:",
                 writeFileIfNotExists(".dockerignore", utils::Dockkerignore, joinPath(dir, ".dockerignore")));

  // Without a frontend port the project has no frontend to start or debug.
  const bool withFrontend = frontendPort != 0;
  const TemplateFields data = templateFields(Ports{frontendPort, backendPort});
  reportIfFailed("Error writing tasks.json:",
                 writeTemplateFileIfNotExists(".vscode/tasks.json",
                                              withFrontend ? vscode::TasksJsonMedium : vscode::TasksJsonSmall, data,
                                              joinPath(vscodeDst, "tasks.json")));
  reportIfFailed("Error writing launch.json:",
                 writeTemplateFileIfNotExists(".vscode/launch.json",
                                              withFrontend ? vscode::LaunchJsonMedium : vscode::LaunchJsonSmall, data,
                                              joinPath(vscodeDst, "launch.json")));
}
