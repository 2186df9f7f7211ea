#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package_manager.h"

// The Node.js versions a generated project needs, in one table, and the
// comparison with the version found.

struct NodeVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  auto operator<=>(const NodeVersion&) const = default;
};

// What `node --version` prints ("v20.19.1", also with a suffix such as
// "-nightly…" or a line feed); nothing for anything else.
std::optional<NodeVersion> parseNodeVersion(std::string_view text);

// "20.19.1"
std::string versionText(const NodeVersion& version);

// A set of versions as npm's "engines" fields write them: alternatives,
// each a lowest version either within its major line ("^20.19.0": up to
// but not including 21) or open-ended (">=22.12.0").
struct VersionRange {
  struct Alternative {
    NodeVersion lowest;
    bool withinMajor = false;
    bool operator==(const Alternative&) const = default;
  };
  std::vector<Alternative> alternatives;  // none: no version fits
  bool operator==(const VersionRange&) const = default;
};

VersionRange caret(int major, int minor = 0, int patch = 0);    // ^major.minor.patch
VersionRange atLeast(int major, int minor = 0, int patch = 0);  // >=major.minor.patch
// Either range.
VersionRange either(VersionRange a, const VersionRange& b);
// The versions both ranges take, without alternatives that another one holds.
VersionRange intersect(const VersionRange& a, const VersionRange& b);

bool satisfies(const NodeVersion& version, const VersionRange& range);

// As npm writes it: "^20.19.0 || >=22.12.0".
std::string rangeText(const VersionRange& range);

// What a project of the kind ('a', 'b', 'c') with that backend framework and
// frontend needs: the versions every one of its parts takes.
// With a package manager besides npm, what that manager itself needs joins it.
VersionRange nodeNeededFor(char kind, std::string_view server, std::string_view frontend,
                           PackageManager manager);
