// Names and paths as the tool prints them: control characters escaped in
// the shell's $'...' form, plain names as they are; a name the tool had to
// change is said as it is used; the package.json it edits stays in npm's form.

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

class ShownNames : public InScratch {
 protected:
  RunResult run(const Lines& args, const std::string& input = "") {
    emptyWork(scratch);
    RunOptions options;
    options.args = args;
    RunResult result = runGeruest(scratch, input, options);
    result.out = withoutDefaultPortWarnings(result.out);
    return result;
  }
};

bool hasControlCharacter(const std::string& text) {
  for (char c : text) {
    if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) return true;
  }
  return false;
}

TEST_F(ShownNames, TheSmallerOnes) {
  const std::string titleSetting = "shop\x1b]0;owned\x07";  // would set the terminal's title
  const std::string escapedTitle = "$'shop\\e]0;owned\\007";
  struct Case {
    std::string what;
    Lines args;
    std::string input;
    Lines lines;            // lines the output holds
    std::string notInOut;   // a text it must not hold (empty: none)
  };
  const Lines small = {"-k", "a", "-s", "express", "--yes"};
  auto with = [&](Lines extra) {
    Lines args = small;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const Case cases[] = {
      {"control characters in DIRECTORY: the next steps", with({"--name", "shop", titleSetting}), "",
       {"  Backend starten:   cd " + escapedTitle + "/backend' && npm run dev"}, "\x1b"},
      {"control characters in DIRECTORY: the dry run", with({"--name", "shop", "--dry-run", titleSetting}), "",
       {"  Datei neu: " + escapedTitle + "/Dockerfile'",
        "  Befehl in " + escapedTitle + "': npm install --prefix backend express dotenv compression"},
       "\x1b"},
      {"a newline and a tab in DIRECTORY", with({"--name", "shop", "new\nline\tand 'quote'"}), "",
       {"  Backend starten:   cd $'new\\nline\\tand \\'quote\\'/backend' && npm run dev"}, "new\nline"},
      {"a plain DIRECTORY stays as it is", with({"--name", "shop", "my shop"}), "",
       {"  Backend starten:   cd 'my shop/backend' && npm run dev"}, "$'"},
      {"--name=x- is x", with({"--name=x-"}), "", {"Verwendet wird: x"}, ""},
      {"--name=a--b is a-b", with({"--name=a--b"}), "", {"Verwendet wird: a-b"}, ""},
      {"a name from DIRECTORY", with({"my--shop"}), "", {"Verwendet wird: my-shop"}, ""},
      {"a name typed at the question", {"-k", "a", "-s", "express", "--backend-port", "8800"}, "shop-\n",
       {namePrompt + "Verwendet wird: shop"}, ""},
      {"a name that needs no change is not said", with({"--name", "shop"}), "", {}, "Verwendet wird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult result = run(c.args, c.input);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    for (const std::string& line : c.lines) EXPECT_TRUE(holdsLine(result.out, line)) << line << "\n" << result.out;
    if (!c.notInOut.empty()) {
      EXPECT_EQ(result.out.find(c.notInOut), std::string::npos) << result.out;
    }
    EXPECT_FALSE(hasControlCharacter(result.out)) << result.out;
  }
  // The name used is the project's.
  run(with({"--name=a--b"}));
  EXPECT_NE(readFile(scratch.work / "docker-compose.yml").find("traefik.http.routers.a-b.rule"), std::string::npos);
  // npm init's file with the scripts set: its order, "&&" as it is, a line break at the end.
  EXPECT_EQ(readFile(scratch.work / "backend/package.json"),
            "{\n"
            "  \"name\": \"backend\",\n"
            "  \"version\": \"1.0.0\",\n"
            "  \"scripts\": {\n"
            "    \"test\": \"node -r ts-node/register --test test/index.test.ts\",\n"
            "    \"dev\": \"nodemon --watch src --ext ts,json --exec ts-node src/index.ts\",\n"
            "    \"build\": \"tsc && node -e \\\"const fs = require('fs'); fs.rmSync('dist/static', { recursive: true, "
            "force: true }); fs.cpSync('src/static', 'dist/static', { recursive: true });\\\"\",\n"
            "    \"start\": \"node dist/index.js\",\n"
            "    \"lint\": \"eslint .\"\n"
            "  }\n"
            "}\n");
}

}  // namespace
