#pragma once

#include <string>
#include <string_view>

#include "error.h"
#include "template.h"

// Renders the template and writes it, replacing a file of that name (0644
// when new). Any failure comes back as the error that aborts the run.
MaybeError generateFileFromTemplate(const std::string& outputPath, std::string_view templateContent,
                                    const TemplateFields& data);

// The guarded writers: they write only where nothing exists yet and never
// overwrite; a path that exists, or whose status cannot be learnt, is left
// alone and counts as success.
MaybeError writeFileIfNotExists(const std::string& filename, std::string_view content);
MaybeError writeTemplateFileIfNotExists(const std::string& filename, std::string_view tmplContent,
                                        const TemplateFields& data);
MaybeError createDirIfNotExists(const std::string& dir);
