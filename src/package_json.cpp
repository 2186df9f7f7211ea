#include "package_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file_system.h"
#include "messages.h"
#include "safe_write.h"

using json = PackageJSON;

namespace {

// nlohmann's error texts start with "[json.exception.<kind>.<id>] "; the rest
// says what went wrong and where.
std::string withoutExceptionTag(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    std::size_t end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

// Builds the tree from nlohmann's event reader, so that every number is a
// double from the start and the nesting depth stays bounded. Containers are
// filled in place: only the innermost open one grows, so the pointers to the
// outer ones stay valid. Each open object has an index of its keys: the
// tree's own lookup goes through the members one by one, which would make
// reading an object quadratic in its size.
struct TreeBuilder {
  json root;
  std::vector<json*> open;
  std::vector<std::unordered_map<std::string, std::size_t>> keys;  // for each open container; empty for an array
  json* memberSlot = nullptr;  // the object member the next value fills
  std::string error;

  json* add(json value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    json& parent = *open.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *memberSlot = std::move(value);
    return memberSlot;
  }

  bool openContainer(json empty) {
    if (open.size() >= static_cast<std::size_t>(maxPackageJSONDepth)) {
      error = "nested deeper than " + std::to_string(maxPackageJSONDepth) + " levels";
      return false;
    }
    open.push_back(add(std::move(empty)));
    keys.emplace_back();
    return true;
  }

  bool closeContainer() {
    open.pop_back();
    keys.pop_back();
    return true;
  }

  bool null() {
    add(nullptr);
    return true;
  }
  bool boolean(bool value) {
    add(value);
    return true;
  }
  // Integers, too, are read as doubles: the nearest one, as for any other
  // number text. (A "-0" arrives here as 0; the writer drops the sign of
  // zero anyway.)
  bool number_integer(json::number_integer_t value) {
    add(static_cast<double>(value));
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    add(static_cast<double>(value));
    return true;
  }
  bool number_float(json::number_float_t value, const std::string&) {
    add(value);
    return true;
  }
  bool string(std::string& value) {
    add(std::move(value));
    return true;
  }
  bool binary(json::binary_t&) {
    error = "binary value";  // cannot occur in JSON text
    return false;
  }
  bool start_object(std::size_t) { return openContainer(json::object()); }
  bool key(std::string& name) {
    // The members as the vector they are, appended to and indexed directly.
    json::object_t::Container& members = open.back()->get_ref<json::object_t&>();
    auto [known, isNew] = keys.back().try_emplace(name, members.size());
    if (isNew) members.emplace_back(std::move(name), nullptr);
    memberSlot = &members[known->second].second;  // a repeated key lands here again: the last value wins
    return true;
  }
  bool end_object() { return closeContainer(); }
  bool start_array(std::size_t) { return openContainer(json::array()); }
  bool end_array() { return closeContainer(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
    error = withoutExceptionTag(exception.what());
    return false;
  }
};

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0
// when the byte there starts none (stray continuation byte, overlong form,
// surrogate, beyond U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length;
  unsigned char secondLow = 0x80, secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < secondLow || byte(at + 1) > secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void writeString(std::string_view text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++at;
      continue;
    }
    std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) {
      out += "\\ufffd";  // one for each byte that belongs to no character
      ++at;
      continue;
    }
    out += text.substr(at, length);
    at += length;
  }
  out += '"';
}

void writeIndent(int depth, std::string& out) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void writeValue(const json& value, int depth, std::string& out) {
  switch (value.type()) {
    case json::value_t::null:
      out += "null";
      return;
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case json::value_t::number_integer:
      out += std::to_string(value.get<json::number_integer_t>());
      return;
    case json::value_t::number_unsigned:
      out += std::to_string(value.get<json::number_unsigned_t>());
      return;
    case json::value_t::number_float:
      out += formatJSONNumber(value.get<json::number_float_t>());
      return;
    case json::value_t::string:
      writeString(value.get_ref<const std::string&>(), out);
      return;
    case json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      std::size_t left = value.size();
      for (const json& element : value) {
        writeIndent(depth + 1, out);
        writeValue(element, depth + 1, out);
        out += --left ? ",\n" : "\n";
      }
      writeIndent(depth, out);
      out += ']';
      return;
    }
    case json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      std::size_t left = value.size();
      // The members come in the order of the file, new ones at the end.
      for (const auto& [key, member] : value.items()) {
        writeIndent(depth + 1, out);
        writeString(key, out);
        out += ": ";
        writeValue(member, depth + 1, out);
        out += --left ? ",\n" : "\n";
      }
      writeIndent(depth, out);
      out += '}';
      return;
    }
    case json::value_t::binary:
    case json::value_t::discarded:
      // Neither comes from JSON text; null is the nearest JSON form.
      out += "null";
      return;
  }
}

}  // namespace

std::variant<json, Error> parsePackageJSON(std::string_view text) {
  TreeBuilder builder;
  bool complete = json::sax_parse(text, &builder);
  if (!complete) return Error{builder.error.empty() ? std::string("invalid JSON") : builder.error};
  if (!builder.root.is_object()) return Error{"top level is not a JSON object"};
  return std::move(builder.root);
}

std::string serializePackageJSON(const json& document) {
  std::string out;
  writeValue(document, 0, out);
  out += '\n';
  return out;
}

std::string formatJSONNumber(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return "0";

  // The shortest round-trip digits, d.ddd and a decimal exponent, laid out anew.
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

  std::string out = negative ? "-" : "";
  double magnitude = std::fabs(value);
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    long integerDigits = exponent + 1;  // digits before the decimal point
    long count = static_cast<long>(digits.size());
    if (integerDigits >= count) {
      out += digits;
      out.append(static_cast<std::size_t>(integerDigits - count), '0');
    } else if (integerDigits <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-integerDigits), '0');
      out += digits;
    } else {
      out += digits.substr(0, static_cast<std::size_t>(integerDigits));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(integerDigits));
    }
    return out;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

MaybeError modifyPackageJSONStartScript(json& document, std::int64_t frontendPort) {
  auto scripts = document.find("scripts");
  if (scripts == document.end() || !scripts->is_object()) return Error{"scripts not a valid object"};
  (*scripts)["start"] = "PORT=" + std::to_string(frontendPort) + " BROWSER=None react-scripts start";
  return std::nullopt;
}

MaybeError modifyPackageJSONPort(json& document, std::int64_t frontendPort) {
  document["port"] = frontendPort;
  return std::nullopt;
}

MaybeError setPackageJSONScripts(json& document, const std::vector<std::pair<std::string, std::string>>& scripts) {
  auto found = document.find("scripts");
  if (found == document.end()) found = document.emplace("scripts", json::object()).first;
  if (!found->is_object()) return Error{"scripts not a valid object"};
  for (const auto& [name, command] : scripts) (*found)[name] = command;
  return std::nullopt;
}

MaybeError editPackageJSON(const std::string& dir, const std::vector<PackageJSONChange>& changes, WalkMemo* walks) {
  const std::string path = joinPath(dir, "package.json");
  auto named = [&](const Error& error) { return Error{path + ": " + error.text}; };

  std::variant<std::string, Error> content = readRegularFile(path, maxPackageJSONBytes + 1, walks);
  if (const Error* error = std::get_if<Error>(&content)) return named(*error);
  if (std::get<std::string>(content).size() > maxPackageJSONBytes) {
    return Error{tr("%s: die Datei ist zu groß (mehr als %s MiB); so groß ist keine package.json eines Generators, sie "
                    "bleibt unverändert",
                    {path, std::to_string(maxPackageJSONBytes / (1024 * 1024))})};
  }
  std::variant<json, Error> parsed = parsePackageJSON(std::get<std::string>(content));
  if (const Error* error = std::get_if<Error>(&parsed)) return named(*error);
  json& document = std::get<json>(parsed);
  // Every change on the one tree before anything is written, so that a
  // failing one leaves the file as it was.
  for (const PackageJSONChange& change : changes) {
    if (MaybeError error = change(document)) return named(*error);
  }
  WriteOutcome written = writeFileSafely(path, serializePackageJSON(document), 0644, WritePolicy::Replace, {}, walks);
  if (written.error) return named(*written.error);
  return std::nullopt;
}

MaybeError editFrontendPackageJSON(const std::string& frontendDir, std::int64_t frontendPort) {
  return editPackageJSON(frontendDir,
                         {
                             [&](json& document) { return modifyPackageJSONStartScript(document, frontendPort); },
                             [&](json& document) { return modifyPackageJSONPort(document, frontendPort); },
                         });
}
