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

void copy_default_files(std::int64_t frontendPort, std::int64_t backendPort, const std::string& frontend) {
  auto currentDir = currentDirectory();
  if (auto* error = std::get_if<Error>(&currentDir)) {
    sayLine("Error getting current directory: " + error->text);
    return;
  }
  const std::string& dir = std::get<std::string>(currentDir);
  const std::string vscodeDst = joinPath(dir, ".vscode");

  reportIfFailed("Error creating .vscode directory:", createDirIfNotExists(vscodeDst));
  reportIfFailed("Error writing .gitignore:", writeFileIfNotExists(joinPath(dir, ".gitignore"), utils::Git_ignore));
  reportIfFailed("Error writing .dockerignore:",
                 writeFileIfNotExists(joinPath(dir, ".dockerignore"), utils::Dockkerignore));

  // Without a frontend port the project has no frontend to start or debug.
  const bool withFrontend = frontendPort != 0;
  const TemplateFields data = templateFields(Ports{frontendPort, backendPort, frontend});
  reportIfFailed("Error writing tasks.json:",
                 writeTemplateFileIfNotExists(joinPath(vscodeDst, "tasks.json"),
                                              withFrontend ? vscode::TasksJsonMedium : vscode::TasksJsonSmall, data));
  reportIfFailed("Error writing launch.json:",
                 writeTemplateFileIfNotExists(joinPath(vscodeDst, "launch.json"),
                                              withFrontend ? vscode::LaunchJsonMedium : vscode::LaunchJsonSmall, data));
}
