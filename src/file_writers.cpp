#include "file_writers.h"

#include "file_system.h"

namespace {

constexpr mode_t projectFileMode = 0644;
constexpr mode_t editorFileMode = 0666;
constexpr mode_t directoryMode = 0755;

}  // namespace

MaybeError generateFileFromTemplate(const std::string& outputPath, std::string_view templateContent,
                                    const TemplateFields& data) {
  auto parsed = parseTemplate("", templateContent);
  if (auto* error = std::get_if<Error>(&parsed)) return *error;
  auto rendered = renderTemplate(std::get<ParsedTemplate>(parsed), data);
  if (auto* error = std::get_if<Error>(&rendered)) return *error;
  return writeWholeFile(outputPath, std::get<std::string>(rendered), projectFileMode, false);
}

MaybeError writeFileIfNotExists(const std::string& filename, std::string_view content) {
  if (queryPath(filename) != PathState::Missing) return std::nullopt;
  // Exclusive creation: a file that turns up after the query is still never
  // overwritten, and counts as existing.
  return writeNewFile(filename, content, projectFileMode).error;
}

MaybeError writeTemplateFileIfNotExists(const std::string& filename, std::string_view tmplContent,
                                        const TemplateFields& data) {
  if (queryPath(filename) != PathState::Missing) return std::nullopt;
  auto parsed = parseTemplate("template", tmplContent);
  if (auto* error = std::get_if<Error>(&parsed)) return *error;
  // What was rendered before a failing placeholder is still written, as if
  // rendered straight into the file.
  std::string rendered;
  MaybeError renderError = renderTemplateInto(std::get<ParsedTemplate>(parsed), data, rendered);
  NewFileResult written = writeNewFile(filename, rendered, editorFileMode);
  if (written.existed) return std::nullopt;
  if (written.error) return written.error;
  return renderError;
}

MaybeError createDirIfNotExists(const std::string& dir) {
  if (queryPath(dir) != PathState::Missing) return std::nullopt;
  return makeDirectories(dir, directoryMode);
}
