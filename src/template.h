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

// The first malformed placeholder of a text ("{{" without "}}", or anything
// but {{.Field}} between them) as the error of the text named so, or
// nothing. Everything outside a placeholder is literal bytes.
MaybeError templateSyntaxError(std::string_view name, std::string_view text);

// The text with each placeholder filled from the record, or the error: a
// syntax error first, wherever it stands, then a field the record lacks.
// What each generated file is made by.
std::variant<std::string, Error> renderTemplateText(std::string_view name, std::string_view text,
                                                    const TemplateFields& fields);
