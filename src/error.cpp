#include "error.h"

#include <cstring>

#include "text.h"

std::string systemText(std::string text) {
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

std::string describeErrno(int errorNumber) {
  // Not strerror: it follows LC_MESSAGES, which the tool's own texts set,
  // while these texts are the English ones in every language.
  if (const char* description = ::strerrordesc_np(errorNumber)) return systemText(description);
  return systemText("Unknown error " + std::to_string(errorNumber));
}

Error pathError(std::string_view operation, std::string_view path, int errorNumber) {
  return Error{std::string(operation) + " " + shownName(path) + ": " + describeErrno(errorNumber)};
}
