#include "template.h"

#include <algorithm>

namespace {

constexpr std::string_view openMark = "{{";
constexpr std::string_view closeMark = "}}";

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isFieldName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

Error templateError(std::string_view name, int line, std::string_view what) {
  return Error{"template: " + std::string(name) + ":" + std::to_string(line) + ": " + std::string(what)};
}

// The line of a position: for error texts only, so counted only for them.
int lineAt(std::string_view text, std::size_t position) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

}  // namespace

MaybeError templateSyntaxError(std::string_view name, std::string_view text) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find(openMark, at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t inside = open + openMark.size();
    const std::size_t close = text.find(closeMark, inside);
    if (close == std::string_view::npos) return templateError(name, lineAt(text, open), "unclosed placeholder");
    std::string_view action = trimBlanks(text.substr(inside, close - inside));
    if (action.empty() || action.front() != '.' || !isFieldName(action.substr(1))) {
      return templateError(name, lineAt(text, open),
                           "not a field placeholder: {{" + std::string(text.substr(inside, close - inside)) + "}}");
    }
    at = close + closeMark.size();
  }
}

std::variant<std::string, Error> renderTemplateText(std::string_view name, std::string_view text,
                                                    const TemplateFields& fields) {
  if (auto error = templateSyntaxError(name, text)) return *error;
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find(openMark, at);
    out.append(text.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at));
    if (open == std::string_view::npos) return out;
    const std::size_t inside = open + openMark.size();
    const std::size_t close = text.find(closeMark, inside);
    const std::string_view field = trimBlanks(text.substr(inside, close - inside)).substr(1);
    auto entry = std::find_if(fields.begin(), fields.end(), [&](const auto& each) { return each.first == field; });
    if (entry == fields.end()) {
      return templateError(name, lineAt(text, open), "the data has no field " + std::string(field));
    }
    out += entry->second;
    at = close + closeMark.size();
  }
}
