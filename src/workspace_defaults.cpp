#include "workspace_defaults.h"

#include <array>
#include <string>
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

namespace {

// What .gitignore and .dockerignore add for the manager: yarn 2 and
// later keep their cache and install state in .yarn (only its plugins,
// patches and releases belong to the project), the others their logs.
std::string_view gitIgnores(PackageManager manager) {
  switch (manager) {
    case PackageManager::YarnBerry:
      return "**/.yarn/*\n!**/.yarn/patches\n!**/.yarn/plugins\n!**/.yarn/releases\n!**/.yarn/versions\n**/.pnp.*\n";
    case PackageManager::YarnClassic:
      return "**/yarn-error.log\n";
    case PackageManager::Pnpm:
      return "**/.pnpm-debug.log*\n";
    case PackageManager::Npm:
    case PackageManager::Bun:
      break;
  }
  return {};
}

std::string_view dockerIgnores(PackageManager manager) {
  switch (manager) {
    case PackageManager::YarnBerry:
      return "**/.yarn/cache\n**/.yarn/install-state.gz\n**/.pnp.*\n**/yarn-error.log\n";
    case PackageManager::YarnClassic:
      return "**/yarn-error.log\n";
    case PackageManager::Pnpm:
      return "**/.pnpm-store\n**/.pnpm-debug.log*\n";
    case PackageManager::Npm:
    case PackageManager::Bun:
      break;
  }
  return {};
}

// The files as written: npm's as they always were, another manager's with
// its lines after them; each made once and never changed, so that the
// steps can point into it.
using PerManager = std::array<std::string, 5>;
PerManager withManagerLines(std::string_view base, std::string_view (*lines)(PackageManager)) {
  PerManager files;
  for (PackageManager manager : {PackageManager::Npm, PackageManager::Pnpm, PackageManager::YarnClassic,
                                 PackageManager::YarnBerry, PackageManager::Bun}) {
    files[static_cast<std::size_t>(manager)] = std::string(base) + std::string(lines(manager));
  }
  return files;
}

std::string_view gitIgnoreFile(PackageManager manager) {
  static const PerManager files = withManagerLines(utils::Git_ignore, gitIgnores);
  return files[static_cast<std::size_t>(manager)];
}

std::string_view dockerIgnoreFile(PackageManager manager) {
  static const PerManager files = withManagerLines(utils::Dockkerignore, dockerIgnores);
  return files[static_cast<std::size_t>(manager)];
}

}  // namespace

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
      ifMissing(".gitignore", gitIgnoreFile(ports.Manager), true, nullptr, "Error writing .gitignore: %s"),
      ifMissing(".dockerignore", dockerIgnoreFile(ports.Manager), true, nullptr, "Error writing .dockerignore: %s"),
      ifMissing(".vscode/tasks.json", withFrontend ? vscode::TasksJsonMedium : vscode::TasksJsonSmall, false, fields,
                "Error writing tasks.json: %s"),
      ifMissing(".vscode/launch.json", withFrontend ? vscode::LaunchJsonMedium : vscode::LaunchJsonSmall, false, fields,
                "Error writing launch.json: %s"),
  };
}
