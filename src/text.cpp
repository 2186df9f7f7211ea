#include "text.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at the front as RFC 3629 has it; returns its
// length, 0 when invalid. Overlong forms, surrogates and values above
// U+10FFFF are invalid: "\xC1\x81" must not pass for "a".
std::size_t decodeFront(std::string_view text, char32_t& out) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() < length) return 0;
  char32_t value = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool isNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t length = decodeFront(text, c);
    if (length == 0) {
      out.push_back(text.front());
      text.remove_prefix(1);
      continue;
    }
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (c == 0x0130) {
      out.push_back('i');
    } else if (c == 0x212A) {
      out.push_back('k');
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string_view trimWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t length = decodeFront(text, c);
    if (length == 0 || !isWhiteSpace(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Find the start of the last character: step back over continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t c = 0;
    std::size_t length = decodeFront(text.substr(start), c);
    if (length == 0 || start + length != text.size() || !isWhiteSpace(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

bool isValidProjectName(std::string_view projectName) {
  if (projectName.empty()) return false;
  for (char c : projectName) {
    if (!isNameCharacter(c)) return false;
  }
  return true;
}

std::string sanitizeDirName(std::string_view dirName) {
  std::string lowered = lowerCase(dirName);
  std::string out;
  for (char c : lowered) {
    char kept = isNameCharacter(c) ? c : '-';
    if (kept == '-' && !out.empty() && out.back() == '-') continue;  // one "-" per run
    out.push_back(kept);
  }
  std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  std::size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

namespace {

// The length of the control character at text[at] (C0, DEL, or a C1
// character in UTF-8), or 0.
std::size_t controlAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

bool hasControlCharacters(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (controlAt(text, at) != 0) return true;
  }
  return false;
}

std::string shownName(std::string_view text) {
  if (!hasControlCharacters(text)) return std::string(text);
  std::string shown = "$'";
  auto octal = [&](unsigned char byte) {
    shown += '\\';
    shown += static_cast<char>('0' + (byte >> 6));
    shown += static_cast<char>('0' + ((byte >> 3) & 7));
    shown += static_cast<char>('0' + (byte & 7));
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const std::size_t control = controlAt(text, at);
    if (c == '\\' || c == '\'') {
      shown += '\\';
      shown += c;
    } else if (c == '\x1b') {
      shown += "\\e";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (control != 0) {
      for (std::size_t i = 0; i < control; ++i) octal(static_cast<unsigned char>(text[at + i]));
      at += control - 1;
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

std::size_t characterCount(std::string_view text) {
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return characters;
}
