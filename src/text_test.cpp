#include "text.h"

#include <gtest/gtest.h>

TEST(TrimWhiteSpace, StripsEveryUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  a\t", "a"},
      {"\r\n\v\fa", "a"},
      {"\xC2\xA0" "a" "\xC2\x85", "a"},            // NBSP, NEL
      {"\xE3\x80\x80" "a" "\xE2\x80\xAF", "a"},    // ideographic space, narrow NBSP
      {"\xE2\x80\xA8\xE2\x80\xA9" "a", "a"},       // line and paragraph separator
      {"\xE1\x9A\x80\xE2\x81\x9F" "a", "a"},       // ogham space mark, medium math space
      {"a b", "a b"},                              // inner white space stays
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},    // zero-width space has no White_Space
      {"\xE2\x80", "\xE2\x80"},                    // a broken sequence is no white space
      {"a\xC2", "a\xC2"},
      {"", ""},
      {" \xC2\xA0 ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trimWhiteSpace(c.in), c.out) << c.in;
}

TEST(LowerCase, MapsExactlyTheLettersThatCanBecomeAnAsciiWord) {
  EXPECT_EQ(lowerCase("ExPRESS"), "express");
  EXPECT_EQ(lowerCase("FAST\xC4\xB0" "FY"), "fastify");  // capital I with dot above
  EXPECT_EQ(lowerCase("\xE2\x84\xAA"), "k");             // Kelvin sign
  EXPECT_EQ(lowerCase("\xC3\x84x"), "\xC3\x84x");        // other letters never match a word
  EXPECT_EQ(lowerCase("\xFF" "A"), "\xFF" "a");
}

TEST(ProjectName, ValidationAndSanitising) {
  struct Case {
    std::string name;
    bool valid;
    std::string sanitised;
  };
  const Case cases[] = {
      {"shop", true, "shop"},         {"my-app-2", true, "my-app-2"}, {"-my--app-", true, "my-app"},
      {"---", true, ""},              {"My-App", false, ""},          {"my app", false, ""},
      {"my_app", false, ""},          {"m\xC3\xA4rchen", false, ""},  {"", false, ""},
      {" shop", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidProjectName(c.name), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(sanitizeDirName(c.name), c.sanitised) << c.name;
    }
  }
}

TEST(ProjectName, SanitisingTurnsEveryOtherRunIntoOneHyphen) {
  EXPECT_EQ(sanitizeDirName("My__App"), "my-app");
  EXPECT_EQ(sanitizeDirName("  a\xC3\xA4-b  "), "a-b");
}
