#include "node_requirements.h"

#include <gtest/gtest.h>

namespace {

TEST(NodeVersion, ParsesWhatNodePrintsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<NodeVersion> expected;
  };
  const Case cases[] = {
      {"v20.19.1\n", NodeVersion{20, 19, 1}},
      {"v22.12.0", NodeVersion{22, 12, 0}},
      {"v23.0.0-nightly20240101abcdef\n", NodeVersion{23, 0, 0}},
      {"v18.20.4\r\n", NodeVersion{18, 20, 4}},
      {"20.19.1\n", std::nullopt},   // no "v"
      {"v20.19\n", std::nullopt},    // no patch
      {"v20.x.1\n", std::nullopt},
      {"v20.19.1 extra\n", std::nullopt},
      {"v20.19.1\nv21.0.0\n", std::nullopt},
      {"", std::nullopt},
      {"v99999999.0.0\n", std::nullopt},  // no number a version has
  };
  for (const Case& c : cases) EXPECT_EQ(parseNodeVersion(c.text), c.expected) << c.text;
}

TEST(VersionRange, TakesTheVersionsOfItsAlternatives) {
  const VersionRange vite = either(caret(20, 19), atLeast(22, 12));
  struct Case {
    NodeVersion version;
    bool taken;
  };
  const Case cases[] = {
      {{20, 18, 9}, false}, {{20, 19, 0}, true},  {{20, 99, 0}, true},  {{21, 7, 3}, false},
      {{22, 11, 9}, false}, {{22, 12, 0}, true},  {{24, 0, 0}, true},   {{18, 20, 4}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(satisfies(c.version, vite), c.taken) << versionText(c.version);
  EXPECT_EQ(rangeText(vite), "^20.19.0 || >=22.12.0");
  EXPECT_FALSE(satisfies({30, 0, 0}, VersionRange{}));
}

TEST(VersionRange, IntersectionKeepsWhatBothTakeInItsSimplestForm) {
  struct Case {
    VersionRange a, b;
    std::string expected;
  };
  const Case cases[] = {
      {either(caret(20), atLeast(22)), atLeast(18), "^20.0.0 || >=22.0.0"},
      {either(caret(20), atLeast(22)), atLeast(22), ">=22.0.0"},
      {either(caret(20), atLeast(22)), either(caret(20, 19), atLeast(22, 12)), "^20.19.0 || >=22.12.0"},
      {atLeast(22), either(caret(20, 19), atLeast(22, 12)), ">=22.12.0"},
      {caret(20), caret(22), ""},  // no version is both
      {caret(20, 5), atLeast(21), ""},
      {caret(22, 13), atLeast(22, 11), "^22.13.0"},
      {either(caret(22, 13), atLeast(22)), atLeast(0), ">=22.0.0"},  // ^22.13 is within >=22
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rangeText(intersect(c.a, c.b)), c.expected) << rangeText(c.a) << " and " << rangeText(c.b);
    EXPECT_EQ(intersect(c.a, c.b), intersect(c.b, c.a)) << rangeText(c.a) << " and " << rangeText(c.b);
  }
}

TEST(NodeNeeded, EachKindNeedsWhatAllOfItsPartsTake) {
  struct Case {
    char kind;
    const char* server;
    const char* frontend;
    const char* expected;
  };
  const Case cases[] = {
      // the backend's linter takes the most of all web parts
      {'a', "express", "", ">=22.18.0"},
      {'a', "fastify", "", ">=22.18.0"},
      {'b', "express", "cra", ">=22.18.0"},
      {'b', "fastify", "cra", ">=22.18.0"},
      {'b', "express", "vite", ">=22.18.0"},
      {'b', "fastify", "vite", ">=22.18.0"},
      {'c', "", "", "^22.13.0 || ^24.3.0 || >=26.0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rangeText(nodeNeededFor(c.kind, c.server, c.frontend, PackageManager::Npm)), c.expected)
        << c.kind << " " << c.server << " " << c.frontend;
  }
}

}  // namespace
