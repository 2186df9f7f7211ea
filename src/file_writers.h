#pragma once

#include <string>
#include <string_view>

#include "error.h"
#include "file_system.h"
#include "template.h"

#include <variant>

// A project file is rendered once, before the run (to compare it with what
// stands there), and that text written at its step.

// The template (the empty template name) rendered with the data, or the
// error that aborts the run.
std::variant<std::string, Error> renderProjectFile(std::string_view templateContent, const TemplateFields& data);

// Writes the text through the safe writer, replacing whatever non-directory
// stands at the name (0644 when new). Any failure comes back as the error
// that aborts the run.
// (Each with a WalkMemo: through the directories it holds; see safe_write.h.)
MaybeError writeProjectFile(const std::string& outputPath, std::string_view content, WalkMemo* walks = nullptr);

// writeProjectFile bound to what the checks saw at the name (see
// writeFileOverInspected): `inspected` empty, the name must still be free.
// Whether the entry was left alone because it changed meanwhile, or the
// error that aborts the run.
struct ProjectFileWrite {
  bool changed = false;
  MaybeError error;
};
ProjectFileWrite writeProjectFileOverInspected(const std::string& outputPath, std::string_view content,
                                               const std::optional<FileIdentity>& inspected,
                                               WalkMemo* walks = nullptr);

// The guarded writers: they write only where no entry of any kind (a file, a
// directory, a link, also a dangling one) stands at the path, and never
// overwrite. An existing entry is success; a status query that fails is
// returned as its error. The path is walked without following links (see
// file_system.h); `shownAs` (default: the path) is the name the error texts
// give it.

// `foundFree`: the caller has just looked and found nothing at the path, so
// the writers do not look again (the write itself still gives way to an
// entry that turned up meanwhile).

// `content` is literal text (0644 when new).
MaybeError writeFileIfNotExists(const std::string& filename, std::string_view content, std::string_view shownAs = {},
                                bool foundFree = false, WalkMemo* walks = nullptr);

// An existing entry is success without a look at the template. After a
// template error nothing is written, so that no half file stands where a
// later run would take it for finished (0666 when new).
MaybeError writeTemplateFileIfNotExists(const std::string& filename, std::string_view tmplContent,
                                        const TemplateFields& data, std::string_view shownAs = {},
                                        bool foundFree = false, WalkMemo* walks = nullptr);

// Creates the directory and its missing parents (0755).
MaybeError createDirIfNotExists(const std::string& dir, std::string_view shownAs = {});
