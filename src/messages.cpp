#include "messages.h"

#include <clocale>
#include <climits>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GERUEST_LOCALEDIR
#error "GERUEST_LOCALEDIR comes from the build (the installed catalogue's directory, relative to the binary's)"
#endif

namespace {

constexpr const char* domain = "geruest";

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory of the running binary, or "" when it cannot be told.
std::string binaryDirectory() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(length));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void initMessages() {
  // Without an installed locale of that name this fails and the C locale
  // stays: the German texts.
  std::setlocale(LC_MESSAGES, "");
  const std::string here = binaryDirectory();
  std::string catalogues = here + "/locale";  // a build tree
  if (here.empty() || !isDirectory(catalogues)) catalogues = here + "/" GERUEST_LOCALEDIR;
  ::bindtextdomain(domain, catalogues.c_str());
  // The terminal's character set is not ours to guess from LC_CTYPE, which
  // stays C: the texts are UTF-8, as the German ones always were.
  ::bind_textdomain_codeset(domain, "UTF-8");
  ::textdomain(domain);
}

std::string tr(const char* german) { return ::dgettext(domain, german); }

std::string tr(const char* german, std::initializer_list<std::string_view> values) {
  return fillFormat(::dgettext(domain, german), values);
}

std::string trCount(const char* germanOne, const char* germanMore, unsigned long count,
                    std::initializer_list<std::string_view> values) {
  return fillFormat(::dngettext(domain, germanOne, germanMore, count), values);
}

std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string text;
  std::size_t next = 0;  // the value an unnumbered %s takes
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      text += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      text += '%';
      ++i;
      continue;
    }
    std::size_t at = i + 1;
    std::size_t index = next;
    bool numbered = false;
    if (format[at] >= '1' && format[at] <= '9') {
      std::size_t number = 0;
      std::size_t digits = at;
      while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9') {
        number = number * 10 + static_cast<std::size_t>(format[digits] - '0');
        ++digits;
      }
      if (digits + 1 < format.size() && format[digits] == '$' && format[digits + 1] == 's') {
        index = number - 1;
        at = digits + 1;
        numbered = true;
      }
    }
    if (format[at] != 's') {  // not a directive of ours: kept as it stands
      text += '%';
      continue;
    }
    if (index < values.size()) text += values.begin()[index];
    if (!numbered) ++next;
    i = at;
  }
  return text;
}
