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

TEST(Utf8, OverlongSurrogateAndTooLargeFormsAreInvalidBytesNotCharacters) {
  struct Case {
    std::string bytes;
    std::string what;
  };
  const Case cases[] = {
      {"\xC1\x81", "overlong 'A'"},
      {"\xC0\xA0", "overlong blank"},
      {"\xE0\x80\xA0", "overlong blank in three bytes"},
      {"\xE0\x82\xA0", "overlong NBSP"},
      {"\xF0\x80\x80\xA0", "overlong blank in four bytes"},
      {"\xED\xA0\x80", "surrogate"},
      {"\xF4\x90\x80\x80", "above U+10FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lowerCase(c.bytes), c.bytes);  // no letter to map
    EXPECT_EQ(trimWhiteSpace(c.bytes + "a" + c.bytes), c.bytes + "a" + c.bytes);  // no white space to strip
  }
  // The largest forms that are still valid decode as before.
  EXPECT_EQ(trimWhiteSpace("\xE2\x80\x80" "a"), "a");                        // U+2000, three bytes
  EXPECT_EQ(lowerCase("\xF4\x8F\xBF\xBF" "A"), "\xF4\x8F\xBF\xBF" "a");  // U+10FFFF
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

TEST(ShownName, PlainNamesStayControlCharactersAreEscapedAsTheShellReadsThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"shop", "shop"},
      {"my shop/it's", "my shop/it's"},  // nothing to escape: as it is
      {"gr\xC3\xBC\xC3\x9F" "e", "gr\xC3\xBC\xC3\x9F" "e"},
      {"a\x1b]0;t\x07" "b", "$'a\\e]0;t\\007b'"},
      {"new\nline\ttab\rcr", "$'new\\nline\\ttab\\rcr'"},
      {"\x01\x7f", "$'\\001\\177'"},
      {"it's\n", "$'it\\'s\\n'"},
      {"back\\slash\n", "$'back\\\\slash\\n'"},
      {"c1\xC2\x9B" "x", "$'c1\\302\\233x'"},  // CSI as one character
      {"\xC2\xA0" "nbsp\n", "$'\xC2\xA0" "nbsp\\n'"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(shownName(text), shown) << text;
    EXPECT_EQ(hasControlCharacters(text), text != shown) << text;
  }
}
