#include "plan.h"

#include "file_system.h"
#include "messages.h"

std::string laneLabel(Lane lane) { return lane == Lane::Frontend ? tr("Frontend") : tr("Backend"); }

std::optional<std::string> editedFile(const StepAction& action) {
  if (const auto* file = std::get_if<FileStep>(&action)) return file->path;
  if (const auto* edit = std::get_if<TextEditStep>(&action)) return edit->path;
  if (const auto* edit = std::get_if<PackageJsonStep>(&action)) return joinPath(edit->frontendDir, "package.json");
  if (const auto* edit = std::get_if<PackageScriptsStep>(&action)) return joinPath(edit->packageDir, "package.json");
  if (const auto* edit = std::get_if<DependenciesStep>(&action)) return joinPath(edit->packages.dir, "package.json");
  return std::nullopt;
}

std::string failureLine(std::string_view failureText, const Error& error) {
  return fillFormat(failureText, {error.text});
}
