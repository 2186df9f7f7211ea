#include "file_writers.h"

#include "file_system.h"
#include "safe_write.h"

namespace {

constexpr mode_t projectFileMode = 0644;
constexpr mode_t editorFileMode = 0666;
constexpr mode_t directoryMode = 0755;

// Success when something stands at the path already, the error of a failed
// query, or nothing when the path is free.
std::optional<MaybeError> takenOrFailed(const std::string& path, std::string_view shownAs, WalkMemo* walks = nullptr) {
  EntryStatus status = inspectEntry(path, shownAs, walks);
  if (status.error) return status.error;
  if (status.kind != EntryKind::Missing) return MaybeError{};
  return std::nullopt;
}

}  // namespace

std::variant<std::string, Error> renderProjectFile(std::string_view templateContent, const TemplateFields& data) {
  return renderTemplateText("", templateContent, data);
}

MaybeError writeProjectFile(const std::string& outputPath, std::string_view content, WalkMemo* walks) {
  return writeFileSafely(outputPath, content, projectFileMode, WritePolicy::Replace, {}, walks).error;
}

ProjectFileWrite writeProjectFileOverInspected(const std::string& outputPath, std::string_view content,
                                               const std::optional<FileIdentity>& inspected, WalkMemo* walks) {
  WriteOutcome written = writeFileOverInspected(outputPath, content, projectFileMode, inspected, walks);
  return ProjectFileWrite{written.changed, written.error};
}

MaybeError writeFileIfNotExists(const std::string& filename, std::string_view content, std::string_view shownAs,
                                bool foundFree, WalkMemo* walks) {
  if (auto settled = foundFree ? std::nullopt : takenOrFailed(filename, shownAs, walks)) return *settled;
  // A file that turns up after the query still counts as existing.
  return writeFileSafely(filename, content, projectFileMode, WritePolicy::IfMissing, shownAs, walks).error;
}

MaybeError writeTemplateFileIfNotExists(const std::string& filename, std::string_view tmplContent,
                                        const TemplateFields& data, std::string_view shownAs, bool foundFree,
                                        WalkMemo* walks) {
  if (auto settled = foundFree ? std::nullopt : takenOrFailed(filename, shownAs, walks)) return *settled;
  auto rendered = renderTemplateText("template", tmplContent, data);
  if (auto* error = std::get_if<Error>(&rendered)) return *error;
  return writeFileSafely(filename, std::get<std::string>(rendered), editorFileMode, WritePolicy::IfMissing, shownAs,
                         walks)
      .error;
}

MaybeError createDirIfNotExists(const std::string& dir, std::string_view shownAs) {
  if (auto settled = takenOrFailed(dir, shownAs)) return *settled;
  return makeProjectDirectories(dir, directoryMode, shownAs);
}
