#include "package_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;
using json = PackageJSON;

namespace {

// Read and written again, as the edit does around its changes.
std::string roundTrip(std::string_view text) {
  auto parsed = parsePackageJSON(text);
  if (auto* error = std::get_if<Error>(&parsed)) return "error: " + error->text;
  return serializePackageJSON(std::get<json>(parsed));
}

struct Case {
  const char* what;
  std::string input;
  std::string output;
};

const Case cases[] = {
    {"members in the file's order at every level, arrays keep theirs",
     R"({"b": 1, "a": {"d": [{"z": 1, "y": 2}, 3], "c": true}})",
     "{\n"
     "  \"b\": 1,\n"
     "  \"a\": {\n"
     "    \"d\": [\n"
     "      {\n"
     "        \"z\": 1,\n"
     "        \"y\": 2\n"
     "      },\n"
     "      3\n"
     "    ],\n"
     "    \"c\": true\n"
     "  }\n"
     "}\n"},
    {"keys of any bytes keep their place",
     "{\"\xC3\xA9\": 1, \"a\": 2, \"_\": 3, \"B\": 4, \"A\": 5, \"ab\": 6, \"\": 7}",
     "{\n  \"\xC3\xA9\": 1,\n  \"a\": 2,\n  \"_\": 3,\n  \"B\": 4,\n  \"A\": 5,\n  \"ab\": 6,\n  \"\": 7\n}\n"},
    {"empty containers, literals, an empty document",
     R"({"o": {}, "a": [], "n": null, "t": true, "f": false, "nested": [[], {}]})",
     "{\n  \"o\": {},\n  \"a\": [],\n  \"n\": null,\n  \"t\": true,\n  \"f\": false,\n  \"nested\": [\n    [],\n    {}\n  ]\n}\n"},
    {"empty document", " {\n} ", "{}\n"},
    {"a repeated key keeps its first place and its last value, also over a container",
     R"({"a": 1, "b": {"x": 1}, "c": 0, "a": 2, "b": 3})", "{\n  \"a\": 2,\n  \"b\": 3,\n  \"c\": 0\n}\n"},
    {"html characters, line and paragraph separators as themselves, as npm writes them",
     R"({"v": ">=1.0 <2 && x", "s": "a\u2028b\u2029c", "raw": ")" "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\"}",
     "{\n  \"v\": \">=1.0 <2 && x\",\n  \"s\": \"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\",\n  \"raw\": \"a\xE2\x80\xA8"
     "b\xE2\x80\xA9" "c\"\n}\n"},
    {"control characters: short escapes, lower-case \\u00XX for the rest",
     R"({"c": "\b\f\n\r\t\u0000\u0001\u001B\u001f \" \\ / \u007f"})",
     "{\n  \"c\": \"\\b\\f\\n\\r\\t\\u0000\\u0001\\u001b\\u001f \\\" \\\\ / \x7f\"\n}\n"},
    {"non-ASCII text is written as it is, however it was written",
     R"({"k\u00fc": "Gr\u00fc\u00DFe \ud83d\ude00 )" "\xE2\x82\xAC\"}",
     "{\n  \"k\xC3\xBC\": \"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \xE2\x82\xAC\"\n}\n"},
    {"keys as they are too", R"({"<&>": 1})", "{\n  \"<&>\": 1\n}\n"},
};

TEST(PackageJSONForm, WritesEachCaseExactly) {
  for (const Case& c : cases) {
    EXPECT_EQ(roundTrip(c.input), c.output) << c.what;
  }
}

// About as many members as a file under the size cap holds, an object in
// their middle: repeated keys at the end of each object still land in their
// first place, and only in their own object.
TEST(PackageJSONForm, AnObjectOfVeryManyMembersKeepsEachInItsPlace) {
  auto members = [](int from, int to, const std::vector<int>& repeated) {
    std::string text;
    for (int i = from; i < to; ++i) {
      const bool again = std::find(repeated.begin(), repeated.end(), i) != repeated.end();
      text += "  \"" + std::to_string(i) + "\": " + (again ? "-1" : std::to_string(i)) + ",\n";
    }
    return text;
  };
  const std::string input = "{\n" + members(0, 100000, {}) +
                            "  \"inner\": {\n    \"5\": 1,\n    \"7\": 2,\n    \"5\": 3\n  },\n" +
                            members(100000, 200000, {}) + "  \"0\": -1,\n  \"150000\": -1\n}\n";
  std::string expected = "{\n" + members(0, 100000, {0}) + "  \"inner\": {\n    \"5\": 3,\n    \"7\": 2\n  },\n" +
                         members(100000, 200000, {150000});
  expected.replace(expected.size() - 2, 2, "\n}\n");  // no comma after the last member
  ASSERT_LT(input.size(), maxPackageJSONBytes);
  const std::string written = roundTrip(input);
  EXPECT_TRUE(written == expected) << "differs from the 200000 members expected; starts: " << written.substr(0, 200);
}

TEST(PackageJSONForm, NumbersInShortestRoundTripForm) {
  const std::pair<const char*, const char*> numbers[] = {
      {"1.50", "1.5"},
      {"3.0", "3"},
      {"-12", "-12"},
      {"1E2", "100"},
      {"0.1", "0.1"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"1e20", "100000000000000000000"},
      {"123456789012345678901", "123456789012345680000"},
      {"1e21", "1e+21"},
      {"-2.5e30", "-2.5e+30"},
      {"0.000001", "0.000001"},
      {"0.00000123", "0.00000123"},
      {"1e-7", "1e-7"},
      {"-1.5e-7", "-1.5e-7"},
      {"9.99e-7", "9.99e-7"},
      {"1e308", "1e+308"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      // 2^53 + 1 has no double; the nearest is 2^53.
      {"9007199254740993", "9007199254740992"},
      {"18446744073709551615", "18446744073709552000"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"0", "0"},
      {"0.0e5", "0"},
      {"-0", "0"},
      {"-0.0", "0"},
  };
  for (const auto& [input, output] : numbers) {
    EXPECT_EQ(roundTrip(std::string("{\"n\": ") + input + "}"), std::string("{\n  \"n\": ") + output + "\n}\n")
        << input;
  }
}

TEST(PackageJSONForm, TheBoundsOfPlainNotation) {
  EXPECT_EQ(formatJSONNumber(1e-6), "0.000001");
  EXPECT_EQ(formatJSONNumber(std::nextafter(1e-6, 0.0)), "9.999999999999997e-7");
  EXPECT_EQ(formatJSONNumber(std::nextafter(1e21, 0.0)), "999999999999999900000");
  EXPECT_EQ(formatJSONNumber(-1e21), "-1e+21");
}

TEST(PackageJSONForm, EveryDoubleReadsBackAndHasTheFormOfItsMagnitude) {
  std::mt19937_64 random(20261221);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    std::string text = formatJSONNumber(value);
    char* end = nullptr;
    double back = std::strtod(text.c_str(), &end);
    ASSERT_EQ(*end, '\0') << text;
    ASSERT_EQ(back, value) << text;
    double magnitude = std::fabs(value);
    bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
    if (!plain) {
      std::size_t e = text.find('e');
      ASSERT_TRUE(text[e + 1] == '+' || text[e + 1] == '-') << text;
      ASSERT_NE(text[e + 2], '0') << text;
    }
    if (plain && std::trunc(value) == value) {
      ASSERT_EQ(text.find('.'), std::string::npos) << text;
    }
  }
}

TEST(PackageJSONForm, ParsedNumbersAreDoublesAndThePortAnInteger) {
  auto parsed = parsePackageJSON(R"({"a": 7, "b": 18446744073709551615, "c": -3})");
  ASSERT_TRUE(std::holds_alternative<json>(parsed));
  for (const auto& [key, value] : std::get<json>(parsed).items()) EXPECT_TRUE(value.is_number_float()) << key;

  json document = {{"port", std::int64_t{9007199254740993}}, {"big", std::uint64_t{18446744073709551615u}}};
  EXPECT_EQ(serializePackageJSON(document), "{\n  \"port\": 9007199254740993,\n  \"big\": 18446744073709551615\n}\n");
}

TEST(PackageJSONForm, InvalidUTF8InTheTreeBecomesOneReplacementPerByte) {
  json document = {
      {"s", "a\xFF" "b"},
      {"cut", "\xE2\x82"},                    // a sequence cut short
      {"overlong", "\xC0\xAF"},               // "/" in two bytes
      {"surrogate", "\xED\xA0\x80"},          // U+D800 encoded directly
      {"beyond", "\xF4\x90\x80\x80"},         // above U+10FFFF
      {"good", "\xF4\x8F\xBF\xBF\xEF\xBF\xBD"},  // U+10FFFF and U+FFFD themselves stay
      {"k\x80", 1},
  };
  EXPECT_EQ(serializePackageJSON(document),
            "{\n"
            "  \"s\": \"a\\ufffdb\",\n"
            "  \"cut\": \"\\ufffd\\ufffd\",\n"
            "  \"overlong\": \"\\ufffd\\ufffd\",\n"
            "  \"surrogate\": \"\\ufffd\\ufffd\\ufffd\",\n"
            "  \"beyond\": \"\\ufffd\\ufffd\\ufffd\\ufffd\",\n"
            "  \"good\": \"\xF4\x8F\xBF\xBF\xEF\xBF\xBD\",\n"
            "  \"k\\ufffd\": 1\n"
            "}\n");
}

TEST(PackageJSONForm, RefusesWhatIsNoJSONObject) {
  const char* bad[] = {
      "",
      "[]",
      "\"text\"",
      "1",
      "null",
      "{",
      "{\"a\": 1,}",
      "{} {}",
      "{\"a\": 1e400}",
      "{\"a\": \"\xFF\"}",        // not UTF-8
      "{\"a\": \"\\ud800\"}",     // a lone surrogate
      "{\"a\": \"line\nbreak\"}",  // raw control character in a string
      "{'a': 1}",
  };
  for (const char* text : bad) {
    auto parsed = parsePackageJSON(text);
    ASSERT_TRUE(std::holds_alternative<Error>(parsed)) << text;
    EXPECT_FALSE(std::get<Error>(parsed).text.empty()) << text;
  }
  EXPECT_EQ(std::get<Error>(parsePackageJSON("[1]")).text, "top level is not a JSON object");
}

TEST(PackageJSONForm, BoundsTheNesting) {
  auto nested = [](int depth) {
    std::string text = "{\"a\": ";
    for (int i = 1; i < depth; ++i) text += "[";
    text += "0";
    for (int i = 1; i < depth; ++i) text += "]";
    return text + "}";
  };
  EXPECT_TRUE(std::holds_alternative<json>(parsePackageJSON(nested(maxPackageJSONDepth))));
  auto tooDeep = parsePackageJSON(nested(maxPackageJSONDepth + 1));
  ASSERT_TRUE(std::holds_alternative<Error>(tooDeep));
  EXPECT_EQ(std::get<Error>(tooDeep).text, "nested deeper than 1000 levels");
  // Far deeper input must fail the same way, not exhaust the stack.
  EXPECT_TRUE(std::holds_alternative<Error>(parsePackageJSON(nested(200000))));
}

TEST(PackageJSONChanges, AddWhatIsMissingAndReplaceWhatIsThere) {
  auto parsed = parsePackageJSON(R"({"scripts": {"start": "x", "build": "b"}, "port": "x"})");
  ASSERT_TRUE(std::holds_alternative<json>(parsed));
  json& document = std::get<json>(parsed);
  ASSERT_EQ(modifyPackageJSONStartScript(document, 1), std::nullopt);
  ASSERT_EQ(modifyPackageJSONPort(document, 0), std::nullopt);
  EXPECT_EQ(serializePackageJSON(document),
            "{\n  \"scripts\": {\n    \"start\": \"PORT=1 BROWSER=None react-scripts start\",\n    \"build\": \"b\"\n"
            "  },\n  \"port\": 0\n}\n");
}

TEST(PackageJSONChanges, StartScriptNeedsAScriptsObject) {
  for (const char* text : {R"({"name": "x"})", R"({"scripts": "react-scripts start"})", R"({"scripts": ["start"]})",
                           R"({"scripts": null})", R"({"Scripts": {}})"}) {
    json document = std::get<json>(parsePackageJSON(text));
    const json before = document;
    MaybeError error = modifyPackageJSONStartScript(document, 3000);
    ASSERT_TRUE(error.has_value()) << text;
    EXPECT_EQ(error->text, "scripts not a valid object");
    EXPECT_EQ(document, before) << text;
  }
}

TEST(PackageJSONChanges, ScriptsAreSetBesideTheOthersAndNeedNoScriptsObjectToStartWith) {
  const std::vector<std::pair<std::string, std::string>> scripts = {{"dev", "nodemon"}, {"build", "tsc"}};
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name": "x"})", "{\n  \"name\": \"x\",\n  \"scripts\": {\n    \"dev\": \"nodemon\",\n    \"build\": \"tsc\"\n  }\n}\n"},
      {R"({"scripts": {"test": "t", "dev": "old"}})",
       "{\n  \"scripts\": {\n    \"test\": \"t\",\n    \"dev\": \"nodemon\",\n    \"build\": \"tsc\"\n  }\n}\n"},
      {R"({"scripts": {}})", "{\n  \"scripts\": {\n    \"dev\": \"nodemon\",\n    \"build\": \"tsc\"\n  }\n}\n"},
  };
  for (const auto& [input, output] : cases) {
    json document = std::get<json>(parsePackageJSON(input));
    ASSERT_EQ(setPackageJSONScripts(document, scripts), std::nullopt) << input;
    EXPECT_EQ(serializePackageJSON(document), output) << input;
  }
  for (const char* text : {R"({"scripts": "tsc"})", R"({"scripts": ["dev"]})", R"({"scripts": null})"}) {
    json document = std::get<json>(parsePackageJSON(text));
    const json before = document;
    MaybeError error = setPackageJSONScripts(document, scripts);
    ASSERT_TRUE(error.has_value()) << text;
    EXPECT_EQ(error->text, "scripts not a valid object");
    EXPECT_EQ(document, before) << text;
  }
}

// The edit on real files, in a scratch working directory, with the directory
// as the scaffolder names it.
class PackageJSONFile : public test_support::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    fs::create_directories("frontend");
  }

  void write(const std::string& content) { test_support::put(file, content); }
  std::string read() { return test_support::get(file); }
  std::string edit(std::int64_t frontendPort = 3000) {
    return test_support::errorText(editFrontendPackageJSON(frontendDir, frontendPort));
  }
  // Everything in the frontend directory but the file itself, such as a temporary file left behind.
  std::vector<std::string> others() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("frontend")) {
      if (entry.path().filename() != "package.json") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  const fs::path file = "frontend/package.json";
  const std::string frontendDir = "./frontend";
};

const std::string generated = R"({
  "name": "frontend",
  "version": "0.1.0",
  "private": true,
  "dependencies": {
    "react": "^18.3.1",
    "web-vitals": "^2.1.4"
  },
  "scripts": {
    "start": "react-scripts start",
    "build": "react-scripts build"
  },
  "browserslist": {
    "production": [">0.2%", "not dead"]
  }
}
)";

TEST_F(PackageJSONFile, TheTwoChangesInOneWrite) {
  write(generated);
  ASSERT_EQ(edit(), "(no error)");
  EXPECT_EQ(read(),
            "{\n"
            "  \"name\": \"frontend\",\n"
            "  \"version\": \"0.1.0\",\n"
            "  \"private\": true,\n"
            "  \"dependencies\": {\n"
            "    \"react\": \"^18.3.1\",\n"
            "    \"web-vitals\": \"^2.1.4\"\n"
            "  },\n"
            "  \"scripts\": {\n"
            "    \"start\": \"PORT=3000 BROWSER=None react-scripts start\",\n"
            "    \"build\": \"react-scripts build\"\n"
            "  },\n"
            "  \"browserslist\": {\n"
            "    \"production\": [\n"
            "      \">0.2%\",\n"
            "      \"not dead\"\n"
            "    ]\n"
            "  },\n"
            "  \"port\": 3000\n"
            "}\n");
  EXPECT_EQ(others(), std::vector<std::string>{});
}

TEST_F(PackageJSONFile, EditingAgainChangesNothing) {
  write(generated);
  ASSERT_EQ(edit(), "(no error)");
  std::string once = read();
  ASSERT_EQ(edit(), "(no error)");
  EXPECT_EQ(read(), once);
}

TEST_F(PackageJSONFile, AFailureLeavesTheFileByteForByteAndNamesIt) {
  const std::pair<std::string, std::string> bad[] = {
      {"{\"scripts\": {}", "frontend/package.json: parse error at line 1, column 15"},
      {"[\"scripts\"]", "frontend/package.json: top level is not a JSON object"},
      {"", "frontend/package.json: parse error at line 1, column 1"},
      // A proxy member of the generator's own stays as it was.
      {"{\"name\": \"frontend\",\n   \"proxy\": 1}\n", "frontend/package.json: scripts not a valid object"},
      {"{\"scripts\": [\"start\"]}", "frontend/package.json: scripts not a valid object"},
  };
  for (const auto& [content, textStart] : bad) {
    write(content);
    std::string error = edit();
    EXPECT_TRUE(error.starts_with(textStart)) << error;
    EXPECT_EQ(read(), content);
    EXPECT_EQ(others(), std::vector<std::string>{});
  }
}

TEST_F(PackageJSONFile, ALargerFileThanTheCapIsRefusedUnreadAndStays) {
  // A valid document padded with blanks to the cap's size, and one byte more.
  const std::string document = "{\"scripts\": {}}";
  const std::string atTheCap = document + std::string(maxPackageJSONBytes - document.size(), ' ');
  write(atTheCap);
  EXPECT_EQ(edit(), "(no error)");
  write(atTheCap + " ");
  EXPECT_EQ(edit(), "frontend/package.json: die Datei ist zu groß (mehr als 4 MiB); so groß ist keine package.json "
                    "eines Generators, sie bleibt unverändert");
  EXPECT_EQ(read(), atTheCap + " ");
  EXPECT_EQ(others(), std::vector<std::string>{});
}

TEST_F(PackageJSONFile, OnlyARegularFileIsReadAndItsFifoOrLinkStays) {
  test_support::put("elsewhere.json", generated);
  ASSERT_EQ(::mkfifo("frontend/package.json", 0644), 0);
  EXPECT_EQ(edit(), "frontend/package.json: open frontend/package.json: not a regular file");
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);

  fs::remove(file);
  fs::create_symlink("../elsewhere.json", file);
  EXPECT_EQ(edit(), "frontend/package.json: open frontend/package.json: not a regular file");
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(test_support::get("elsewhere.json"), generated);
}

TEST_F(PackageJSONFile, MissingFileIsNamedWithTheSystemsReason) {
  EXPECT_EQ(test_support::errorText(editFrontendPackageJSON("./nowhere", 3000)),
            "nowhere/package.json: open nowhere/package.json: no such file or directory");
  EXPECT_FALSE(fs::exists("nowhere"));
}

// Any list of changes is one read and one write; the first that fails ends
// the edit with the file as it was.
TEST_F(PackageJSONFile, AnyEditIsOneWriteOrNone) {
  write(generated);
  auto setScripts = [](json& document) { return setPackageJSONScripts(document, {{"dev", "nodemon"}}); };
  auto fail = [](json&) -> MaybeError { return Error{"no"}; };
  EXPECT_EQ(test_support::errorText(editPackageJSON("frontend", {setScripts, fail})), "frontend/package.json: no");
  EXPECT_EQ(read(), generated);
  EXPECT_EQ(others(), std::vector<std::string>{});

  ASSERT_EQ(test_support::errorText(editPackageJSON("frontend", {setScripts})), "(no error)");
  json written = std::get<json>(parsePackageJSON(read()));
  EXPECT_EQ(written["scripts"], json::parse(R"({"start": "react-scripts start", "build": "react-scripts build", "dev": "nodemon"})"));
  written["scripts"].erase("dev");
  EXPECT_EQ(written, std::get<json>(parsePackageJSON(generated)));
}

// In npm's own form, a file written again is the same file, and an edit
// changes only its own lines.
TEST_F(PackageJSONFile, AnEditedFileDiffersFromNpmsOnlyWhereTheEditIs) {
  const std::string npms =
      "{\n"
      "  \"name\": \"backend\",\n"
      "  \"version\": \"1.0.0\",\n"
      "  \"main\": \"index.js\",\n"
      "  \"scripts\": {\n"
      "    \"test\": \"echo \\\"Error: no test specified\\\" && exit 1\",\n"
      "    \"dev\": \"old\"\n"
      "  },\n"
      "  \"engines\": {\n"
      "    \"node\": \">=20 <23\"\n"
      "  },\n"
      "  \"dependencies\": {\n"
      "    \"express\": \"^5.1.0\"\n"
      "  }\n"
      "}\n";
  EXPECT_EQ(roundTrip(npms), npms);
  write(npms);
  auto setScripts = [](json& document) { return setPackageJSONScripts(document, {{"dev", "nodemon src/index.ts"}}); };
  ASSERT_EQ(test_support::errorText(editPackageJSON("frontend", {setScripts})), "(no error)");
  std::string expected = npms;
  const std::string old = "\"dev\": \"old\"";
  expected.replace(expected.find(old), old.size(), "\"dev\": \"nodemon src/index.ts\"");
  EXPECT_EQ(read(), expected);
}

TEST_F(PackageJSONFile, KeepsThePermissionsOfTheFile) {
  write(generated);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(edit(), "(no error)");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
