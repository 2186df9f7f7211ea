#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"

class WalkMemo;  // path_walk.h

// Edits of a package.json, each a change on the parsed tree (a member that
// exists is replaced in its place, a missing one added at the end).

// The tree of a package.json: members in the order the file has them, as
// npm keeps them, so that an edited file differs only where the edit is.
using PackageJSON = nlohmann::ordered_json;

// One change on the tree; an error ends the edit before anything is written.
using PackageJSONChange = std::function<MaybeError(PackageJSON&)>;

// Reads dir/package.json (a regular file only), makes the changes in order
// on the one tree and writes it once in npm's form (serializePackageJSON)
// through the safe writer (0644 when new). Any failure
// leaves the file byte for byte as it was and comes back as an error whose
// text starts with the file's name ("frontend/package.json: scripts not a
// valid object"). (With a WalkMemo: read and written through the
// directories it holds.)
MaybeError editPackageJSON(const std::string& dir, const std::vector<PackageJSONChange>& changes,
                           WalkMemo* walks = nullptr);

// The changes to the frontend's package.json for local development.

// "scripts"."start": "PORT=<frontendPort> BROWSER=None react-scripts start".
// The development server takes its port only from the environment, and
// BROWSER=None keeps it from opening a browser. A missing or non-object
// "scripts" fails with "scripts not a valid object".
MaybeError modifyPackageJSONStartScript(PackageJSON& document, std::int64_t frontendPort);

// Top-level "port": <frontendPort> as a JSON integer.
MaybeError modifyPackageJSONPort(PackageJSON& document, std::int64_t frontendPort);

// Reads frontendDir/package.json (a regular file of at most
// maxPackageJSONBytes only), makes the two changes on the one tree and
// writes it once in npm's form (serializePackageJSON) through the safe
// writer (0644 when new). Any failure
// leaves the file byte for byte as it was and comes back as the error that
// aborts the run; its text starts with the file's name
// ("frontend/package.json: scripts not a valid object").
MaybeError editFrontendPackageJSON(const std::string& frontendDir, std::int64_t frontendPort);

// A package.json larger than this is refused before it is parsed (every
// real one is under 100 KiB): "frontend/package.json: die Datei ist zu groß
// (mehr als 4 MiB); ...". Parsing one of any size would hold it several times
// over in memory.
inline constexpr std::size_t maxPackageJSONBytes = 4 * 1024 * 1024;

// "scripts".<name>: <command> for each pair, the other scripts kept. A
// missing "scripts" is added; one that is no object fails with "scripts not
// a valid object".
MaybeError setPackageJSONScripts(PackageJSON& document,
                                 const std::vector<std::pair<std::string, std::string>>& scripts);

// Documents nested deeper than this are refused, so that neither reading nor
// writing can run out of stack.
inline constexpr int maxPackageJSONDepth = 1000;

// Reads one JSON document whose top level must be an object. Every number
// becomes a double; a key that occurs twice keeps its last value. The text
// must be UTF-8.
std::variant<PackageJSON, Error> parsePackageJSON(std::string_view text);

// The written form, as npm writes a package.json (JSON.stringify with two
// spaces, then a line break): the members in the tree's order, two spaces
// of indentation, only the escapes JSON needs ("&", "<" and ">" as
// themselves; control characters as \n or \u001b), invalid UTF-8 (which no
// parsed document holds) as \ufffd, numbers in their shortest round-trip
// form, a line break at the end. Integer nodes (only the port puts one in)
// are written in decimal.
std::string serializePackageJSON(const PackageJSON& document);

// One double as serializePackageJSON writes it: the shortest text that reads
// back to the same value, plain decimal for 0 and magnitudes in [1e-6, 1e21),
// exponent form otherwise (1e+21, 1e-7). Negative zero is written 0.
// Not finite values have no JSON form and are written null.
std::string formatJSONNumber(double value);
