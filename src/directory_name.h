#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "answers.h"

// The name a DIRECTORY suggests (see DirectoryName), from the last
// component of the path as given; for ".", ".." or a trailing
// slash, the real directory's name (looked up where it exists, otherwise
// read from the path). Nothing when there is no name at all (the root).
std::optional<DirectoryName> nameFromDirectory(const std::string& directory);

