#include "node_requirements.h"

#include <algorithm>

namespace {

// One part of a generated project, and the Node.js it needs.
struct NodeRequirement {
  std::string_view part;  // "express", "vite", ...
  VersionRange range;
};

// Each figure is the strictest "engines" field among the packages that part
// installs, read from the npm registry and from a fresh install's tree on
// 2026-12-21 (npm view <package> engines; the warnings of npm install on
// Node.js 20.20.2); each row names the package whose field sets it. Update
// them with the packages.
const std::vector<NodeRequirement> table = {
    // npm init, nodemon, typescript@5, ts-node: nodemon@3.1.14 brings
    // minimatch@10 with brace-expansion@5.1.6 ("20 || >=22")
    {"backend tools", either(caret(20), atLeast(22))},  // brace-expansion@5.1.6 (nodemon@3.1.14)
    // eslint@10.17.0 and @eslint/js@10.0.1 say "^20.19.0 || ^22.13.0 || >=24";
    // eslint's file-entry-cache@11 brings cacheable@2 with hashery@3.0.6 and
    // hookified@3.3.1 (">=22.18.0"); typescript-eslint@8.79.0 takes less
    {"backend lint", atLeast(22, 18)},  // hashery@3.0.6 (eslint@10.17.0)
    {"express", atLeast(18)},                           // express@5.3.0
    // fastify@5.12.10 brings light-my-request@6 with cookie@2.0.2 (">=22");
    // @fastify/static@11.0.0 content-disposition@3.1.0 (">=22")
    {"fastify", atLeast(22)},  // cookie@2.0.2 (fastify@5.12.10)
    // react-scripts@5.0.1's tree: postcss-load-config@6.0.1 (">= 18")
    {"cra", atLeast(18)},  // postcss-load-config@6.0.1 (react-scripts@5.0.1)
    // vite@8.4.4 and create-vite@9.4.1; vite-plugin-pwa@2.0.0 and
    // @vite-pwa/assets-generator@2.0.0 say ">=20.19.0"
    {"vite", either(caret(20, 19), atLeast(22, 12))},  // vite@8.4.4
    // the version @react-native-community/template@0.87.2 installs (the
    // template itself says ">= 22.11.0", @react-native-community/cli@21.1.2
    // ">=20.19.4")
    {"react-native", either(either(caret(22, 13), caret(24, 3)), atLeast(26))},  // react-native@0.87.1
    // The package managers, read from the registry on 2027-01-03
    // (npm view <package> engines); bun's package names no Node.js, as bun
    // runs without it.
    {"pnpm", atLeast(18)},                 // pnpm@12.31.0
    {"yarn classic", atLeast(4)},          // yarn@1.22.22
    {"yarn berry", atLeast(18, 12)},       // @yarnpkg/cli-dist@4.19.0
};

std::string_view managerPart(PackageManager manager) {
  switch (manager) {
    case PackageManager::Pnpm:
      return "pnpm";
    case PackageManager::YarnClassic:
      return "yarn classic";
    case PackageManager::YarnBerry:
      return "yarn berry";
    case PackageManager::Npm:
    case PackageManager::Bun:
      break;
  }
  return {};
}

const VersionRange& rangeOf(std::string_view part) {
  for (const NodeRequirement& requirement : table) {
    if (requirement.part == part) return requirement.range;
  }
  static const VersionRange any = atLeast(0);
  return any;
}

std::optional<int> leadingNumber(std::string_view& text) {
  std::size_t digits = 0;
  long value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    if (value > 1'000'000) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<int>(value);
}

// Whether `inner` holds no version that `outer` lacks.
bool holds(const VersionRange::Alternative& outer, const VersionRange::Alternative& inner) {
  if (inner.lowest < outer.lowest) return false;
  if (!outer.withinMajor) return true;
  return inner.withinMajor && inner.lowest.major == outer.lowest.major;
}

std::optional<VersionRange::Alternative> both(const VersionRange::Alternative& a, const VersionRange::Alternative& b) {
  VersionRange::Alternative result{std::max(a.lowest, b.lowest), a.withinMajor || b.withinMajor};
  // The major line of a bounded alternative must still hold the lowest version.
  for (const VersionRange::Alternative* bounded : {&a, &b}) {
    if (bounded->withinMajor && result.lowest.major != bounded->lowest.major) return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<NodeVersion> parseNodeVersion(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  if (!text.starts_with('v')) return std::nullopt;
  text.remove_prefix(1);
  NodeVersion version;
  int* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (!text.starts_with('.')) return std::nullopt;
      text.remove_prefix(1);
    }
    std::optional<int> number = leadingNumber(text);
    if (!number) return std::nullopt;
    *parts[i] = *number;
  }
  // A pre-release or build suffix, but nothing that makes it another word.
  if (!text.empty() && text.front() != '-' && text.front() != '+') return std::nullopt;
  if (text.find_first_of(" \t\n") != std::string_view::npos) return std::nullopt;
  return version;
}

std::string versionText(const NodeVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

VersionRange caret(int major, int minor, int patch) { return {{{{major, minor, patch}, true}}}; }

VersionRange atLeast(int major, int minor, int patch) { return {{{{major, minor, patch}, false}}}; }

VersionRange either(VersionRange a, const VersionRange& b) {
  a.alternatives.insert(a.alternatives.end(), b.alternatives.begin(), b.alternatives.end());
  return a;
}

VersionRange intersect(const VersionRange& a, const VersionRange& b) {
  std::vector<VersionRange::Alternative> candidates;
  for (const auto& x : a.alternatives) {
    for (const auto& y : b.alternatives) {
      if (auto common = both(x, y)) candidates.push_back(*common);
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) {
    return x.lowest != y.lowest ? x.lowest < y.lowest : !x.withinMajor && y.withinMajor;
  });
  VersionRange result;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    bool heldElsewhere = false;
    for (std::size_t j = 0; j < candidates.size() && !heldElsewhere; ++j) {
      // of two equal ones, the first stays
      heldElsewhere = j != i && holds(candidates[j], candidates[i]) && (j < i || !holds(candidates[i], candidates[j]));
    }
    if (!heldElsewhere) result.alternatives.push_back(candidates[i]);
  }
  return result;
}

bool satisfies(const NodeVersion& version, const VersionRange& range) {
  return std::any_of(range.alternatives.begin(), range.alternatives.end(), [&](const auto& alternative) {
    return version >= alternative.lowest && (!alternative.withinMajor || version.major == alternative.lowest.major);
  });
}

std::string rangeText(const VersionRange& range) {
  std::string text;
  for (const auto& alternative : range.alternatives) {
    if (!text.empty()) text += " || ";
    text += (alternative.withinMajor ? "^" : ">=") + versionText(alternative.lowest);
  }
  return text;
}

VersionRange nodeNeededFor(char kind, std::string_view server, std::string_view frontend, PackageManager manager) {
  VersionRange needed = rangeOf("react-native");
  if (kind != 'c') {
    needed = intersect(intersect(rangeOf("backend tools"), rangeOf("backend lint")), rangeOf(server));
    if (kind == 'b') needed = intersect(needed, rangeOf(frontend == "vite" ? "vite" : "cra"));
  }
  if (std::string_view part = managerPart(manager); !part.empty()) needed = intersect(needed, rangeOf(part));
  return needed;
}
