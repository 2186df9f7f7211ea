#include "shell_words.h"

#include <algorithm>

#include "text.h"

namespace {

bool isPlainShellWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
  });
}

}  // namespace

std::string shellQuote(std::string_view word) {
  if (isPlainShellWord(word)) return std::string(word);
  // A control character in single quotes would reach the terminal as it is.
  if (hasControlCharacters(word)) return shownName(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string commandLine(const Command& command) {
  std::string line = shellQuote(command.name);
  for (const std::string& arg : command.args) {
    line += ' ';
    line += shellQuote(arg);
  }
  return line;
}
