#pragma once

#include <optional>
#include <string>
#include <string_view>

// The project name a DIRECTORY suggests: `geruest ~/projects/shop` is the
// project "shop".
struct DirectoryName {
  std::string component;             // the directory's own name, as the messages show it
  std::optional<std::string> valid;  // the name, when it is a valid project name
  std::string nearest;               // otherwise the nearest valid one (empty: there is none)
  bool renamed = false;              // `valid` is not the directory's name as it stands ("a--b" gives "a-b")
};

// The last component of the path as given; for ".", ".." or a trailing
// slash, the real directory's name (looked up where it exists, otherwise
// read from the path). Nothing when there is no name at all (the root).
std::optional<DirectoryName> nameFromDirectory(const std::string& directory);

// The nearest valid project name: lower-cased, umlauts and ß written out the
// German way (ä → ae, ß → ss), every run of other characters one hyphen, no
// hyphen at either end, at most 63 characters. Empty when nothing is left.
std::string nearestProjectName(std::string_view text);

// Why the directory's name is no project name and what would be one: the
// line before the name prompt, and the end of the usage error of --yes
// without --name.
std::string directoryNameHintLine(const DirectoryName& name);
std::string directoryNameUsageHint(const DirectoryName& name);
