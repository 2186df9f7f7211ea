#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error.h"

// A data record as the renderer sees it: each field's name and its rendered
// value (integers already in decimal).
using TemplateFields = std::vector<std::pair<std::string, std::string>>;

// One piece of a parsed template: literal text, or the name of a field.
struct TemplatePiece {
  bool isField = false;
  std::string text;  // the literal bytes, or the field name
  int line = 1;      // where it stands, for error texts
};

struct ParsedTemplate {
  std::string name;  // shows only in error texts
  std::vector<TemplatePiece> pieces;
};

// Splits a text into literal bytes and {{.Field}} placeholders. Everything
// outside a placeholder is kept byte for byte; an unclosed or malformed
// placeholder is an error.
std::variant<ParsedTemplate, Error> parseTemplate(std::string_view name, std::string_view text);

// Fills the placeholders from the record; a field the record lacks is an error.
std::variant<std::string, Error> renderTemplate(const ParsedTemplate& parsed, const TemplateFields& fields);

// parseTemplate and renderTemplate in one, with the same text or the same
// error, without the pieces in between: what each generated file is made by.
std::variant<std::string, Error> renderTemplateText(std::string_view name, std::string_view text,
                                                    const TemplateFields& fields);
