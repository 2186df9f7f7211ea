#include "directory_name.h"

#include <cstdlib>

#include "answers.h"
#include "file_system.h"
#include "messages.h"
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

// Control characters would end the line or move the cursor.
std::string shown(std::string_view name) {
  std::string text;
  for (char c : name) text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return text;
}

}  // namespace

std::optional<DirectoryName> nameFromDirectory(const std::string& directory) {
  std::string component = directoryName(directory);
  if (component.empty()) return std::nullopt;
  DirectoryName name;
  name.valid = dirNameFromAnswer(component);
  name.renamed = name.valid && *name.valid != component;
  if (!name.valid) name.nearest = nearestProjectName(component);
  name.component = shown(component);
  return name;
}

std::string nearestProjectName(std::string_view text) {
  // The umlauts in both Unicode forms: precomposed, and a vowel followed by
  // the combining diaeresis (as macOS file names have them).
  struct Spelling {
    std::string_view utf8;
    std::string_view ascii;
  };
  constexpr Spelling spellings[] = {
      {"\xC3\xA4", "ae"}, {"\xC3\x84", "ae"}, {"\xC3\xB6", "oe"}, {"\xC3\x96", "oe"},
      {"\xC3\xBC", "ue"}, {"\xC3\x9C", "ue"}, {"\xC3\x9F", "ss"}, {"\xE1\xBA\x9E", "ss"},
  };
  constexpr std::string_view combiningDiaeresis = "\xCC\x88";
  const std::string lowered = lowerCase(text);
  std::string_view rest = lowered;
  std::string out;
  auto separate = [&] {
    if (!out.empty() && out.back() != '-') out += '-';
  };
  while (!rest.empty()) {
    const Spelling* spelled = nullptr;
    for (const Spelling& s : spellings) {
      if (rest.starts_with(s.utf8)) spelled = &s;
    }
    if (spelled) {
      out += spelled->ascii;
      rest.remove_prefix(spelled->utf8.size());
      continue;
    }
    if (rest.starts_with(combiningDiaeresis)) {
      if (!out.empty() && (out.back() == 'a' || out.back() == 'o' || out.back() == 'u')) {
        out += 'e';
      } else {
        separate();
      }
      rest.remove_prefix(combiningDiaeresis.size());
      continue;
    }
    char c = rest.front();
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      separate();
    }
    rest.remove_prefix(1);
  }
  if (out.size() > maxProjectNameLength) out.resize(maxProjectNameLength);
  std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  std::size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

std::string directoryNameHintLine(const DirectoryName& name) {
  if (name.nearest.empty()) {
    return tr("Der Verzeichnisname „%s“ taugt nicht als Projektname: erlaubt sind nur Kleinbuchstaben, Ziffern und "
              "Bindestriche, höchstens 63 Zeichen.",
              {name.component});
  }
  return tr("Der Verzeichnisname „%s“ taugt nicht als Projektname: erlaubt sind nur Kleinbuchstaben, Ziffern und "
            "Bindestriche, höchstens 63 Zeichen. Vorschlag: %s",
            {name.component, name.nearest});
}

std::string directoryNameUsageHint(const DirectoryName& name) {
  if (name.nearest.empty()) {
    return tr("der Verzeichnisname „%s“ taugt nicht als Projektname (erlaubt sind nur Kleinbuchstaben, Ziffern und "
              "Bindestriche, höchstens 63 Zeichen)",
              {name.component});
  }
  return tr("der Verzeichnisname „%s“ taugt nicht als Projektname (erlaubt sind nur Kleinbuchstaben, Ziffern und "
            "Bindestriche, höchstens 63 Zeichen); Vorschlag: --name=%s",
            {name.component, name.nearest});
}
