#include "directory_name.h"

#include "test_support.h"

namespace {

TEST(NearestProjectName, WritesUmlautsOutAndMakesEveryOtherRunOneHyphen) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"My Shop", "my-shop"},
      {"Mein Übergroßes Projekt", "mein-uebergrosses-projekt"},
      {"ÄÖÜ äöü ß \xE1\xBA\x9E", "aeoeue-aeoeue-ss-ss"},
      {"Mu\xCC\x88nchen", "muenchen"},        // the umlaut as macOS writes it: u and a combining diaeresis
      {"e\xCC\x88ins", "e-ins"},               // a diaeresis on another letter is no umlaut
      {"__init__.py", "init-py"},
      {"--shop--", "shop"},
      {"a  --  b", "a-b"},
      {"Café Crème", "caf-cr-me"},
      {"\xC4\xB0STANBUL", "istanbul"},         // U+0130 lower-cases to i
      {"日本", ""},
      {"---", ""},
      {std::string(70, 'x'), std::string(63, 'x')},
      {std::string(62, 'x') + " y", std::string(62, 'x')},  // no hyphen left at the end of the cut
  };
  for (const Case& c : cases) EXPECT_EQ(nearestProjectName(c.text), c.expected) << c.text;
}

class DirectoryNames : public test_support::ScratchDir {};

TEST_F(DirectoryNames, TheLastComponentAsGivenOrTheRealDirectorysName) {
  std::filesystem::create_directories("projects/shop");
  std::filesystem::create_directory_symlink("projects/shop", "link");
  std::filesystem::current_path("projects/shop");
  struct Case {
    std::string directory;
    std::optional<std::string> component;  // none: no name at all
    std::optional<std::string> valid;
  };
  const Case cases[] = {
      {"store", "store", "store"},
      {"../../projects/new-one", "new-one", "new-one"},
      {"/tmp/x/My Shop", "My Shop", std::nullopt},
      {".", "shop", "shop"},
      {"..", "projects", "projects"},
      {"../shop/", "shop", "shop"},
      {"../../link/", "shop", "shop"},     // a trailing slash: the directory the link leads to
      {"../../link", "link", "link"},      // as given
      {"missing/sub/", "sub", "sub"},      // not there yet: read from the path
      {"missing/..", "shop", "shop"},
      {"-shop-", "-shop-", "shop"},        // accepted as the dialogue accepts it
      {std::string(64, 'a'), std::string(64, 'a'), std::nullopt},
      {"/", std::nullopt, std::nullopt},
      {"a\nb", "$'a\\nb'", std::nullopt},  // a control character is shown escaped, as ls does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    std::optional<DirectoryName> name = nameFromDirectory(c.directory);
    ASSERT_EQ(name.has_value(), c.component.has_value());
    if (!name) continue;
    EXPECT_EQ(name->component, *c.component);
    EXPECT_EQ(name->valid, c.valid);
    EXPECT_EQ(name->nearest.empty(), c.valid.has_value());
  }
}

}  // namespace
