#include "directory_name.h"

#include <cstdlib>

#include "answers.h"
#include "file_system.h"
#include "text.h"

namespace {

// The last component of a path without trailing slashes ("" for the root).
std::string_view baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return {};
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isPlainName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

std::string realName(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string name(baseName(real));
  std::free(real);
  return name;
}

// The name of the directory the path ends in, where "." and ".." and a
// trailing slash leave it to the file system.
std::string directoryName(const std::string& directory) {
  std::string_view last = baseName(directory);
  const bool trailingSlash = directory.size() > 1 && directory.back() == '/';
  if (!trailingSlash && isPlainName(last)) return std::string(last);
  if (std::string real = realName(directory); !real.empty()) return real;
  // Not there yet: "new/sub/" is "sub", "new/.." the directory it is in.
  std::string cleaned = cleanPath(directory);
  if (std::string_view name = baseName(cleaned); isPlainName(name)) return std::string(name);
  return realName(cleaned);
}

}  // namespace

std::optional<DirectoryName> nameFromDirectory(const std::string& directory) {
  std::string component = directoryName(directory);
  if (component.empty()) return std::nullopt;
  return directoryNameOf(component);
}

