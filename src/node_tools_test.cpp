/*
 * Pins the exact text of the command table: which manager a user agent or a yarn version stands
 * for, how a registry answer becomes a version range, and how Command values render as lines. The
 * tests are independent of each other and run nothing; they compare returned strings, so a
 * reworded flag or a reordered package shows up as a failure.
 */
#include "node_tools.h"

#include <gtest/gtest.h>

#include "shell_words.h"

namespace {

using Lines = std::vector<std::string>;

TEST(UserAgent, NamesTheManagerThatStartedTheTool) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"pnpm/9.1.0 npm/? node/v20.11.0 linux x64", "pnpm"},
      {"yarn/1.22.22 npm/? node/v20.11.0 linux x64", "yarn"},
      {"yarn/4.5.1 npm/? node/v22.0.0 linux x64", "yarn"},
      {"bun/1.1.0 npm/? node/v22.0.0 linux x64", "bun"},
      {"npm/11.0.0 node/v20.11.0 linux x64 workspaces/false", "npm"},
      {"pnpmfoo/1.0 node/v20", "npm"},  // a name that only starts like one
      {"pnpm", "npm"},                  // no version: no user agent of pnpm
      {"", "npm"},
      {nullptr, "npm"},
  };
  // The last agent is null, so the failure message says "none" for it instead of streaming the
  // pointer.
  for (const auto& [agent, manager] : cases) EXPECT_EQ(managerFromUserAgent(agent), manager) << (agent ? agent : "none");
}

TEST(YarnVersion, OneIsClassicLaterOnesBerry) {
  EXPECT_EQ(yarnByVersion("1.22.22"), PackageManager::YarnClassic);
  EXPECT_EQ(yarnByVersion("2.4.3"), PackageManager::YarnBerry);
  EXPECT_EQ(yarnByVersion("4.5.1"), PackageManager::YarnBerry);
  // "10.0.0" starts with the same digit as "1.22.22": looking at the first character alone would
  // call it classic.
  EXPECT_EQ(yarnByVersion("10.0.0"), PackageManager::YarnBerry);
}

TEST(RegistryAnswer, TheNewestVersionBecomesACaretRange) {
  EXPECT_EQ(caretRangeFrom("\"5.0.1\"\n"), "^5.0.1");
  // a package named with a range lists every version it takes, the newest last
  EXPECT_EQ(caretRangeFrom("[\n  \"5.0.2\",\n  \"5.8.3\",\n  \"5.9.3\"\n]\n"), "^5.9.3");
  EXPECT_EQ(caretRangeFrom("\"1.0.0-rc.1\""), "^1.0.0-rc.1");
  // None of these holds a usable version: no text, an empty list, an error object, a tag, a
  // version with shell text behind it, an unclosed quote. Each must give the empty string, not a
  // lone "^".
  for (const char* answer : {"", "[]", "{\"error\": {\"code\": \"E404\"}}", "\"latest\"", "\"1.0.0; rm -rf /\"", "\""}) {
    EXPECT_EQ(caretRangeFrom(answer), "") << answer;
  }
  EXPECT_EQ(packageNameOf("typescript@5"), "typescript");
  // The "@" of a scope is no version separator: this name comes back whole, and the one below is
  // cut at its second "@".
  EXPECT_EQ(packageNameOf("@types/express"), "@types/express");
  EXPECT_EQ(packageNameOf("@vite-pwa/assets-generator@1"), "@vite-pwa/assets-generator");
}

TEST(CommandTable, NpmRendersAsItAlwaysDid) {
  Lines lines = {commandLine(backendInit())};
  for (const PackageSet& set : backendPackages("fastify", true)) {
    lines.push_back(commandLine(addCommand(PackageManager::Npm, set)));
  }
  // The vectors compare in order: init first, then the sets as backendPackages returns them, with
  // the static site's packages as a set of their own.
  EXPECT_EQ(lines, (Lines{"npm init -y", "npm install --prefix backend fastify dotenv",
                          "npm install --prefix backend @fastify/static @fastify/compress",
                          "npm install --prefix backend --save-dev nodemon typescript@5 ts-node @types/node eslint@10 "
                          "@eslint/js@10 typescript-eslint"}));
  EXPECT_EQ(commandLine(viteGenerator(PackageManager::Npm)),
            "npx create-vite@latest frontend --template react-ts --no-interactive");
  EXPECT_EQ(commandLine(reactNativeCommand(true, PackageManager::Npm, true)),
            "npx @react-native-community/cli@latest init MyReactNativeApp --template "
            "@react-native-community/template@latest --skip-git-init");
  EXPECT_EQ(frozenInstallLine(PackageManager::Npm), "npm ci");
  EXPECT_EQ(productionInstallLine(PackageManager::Npm), "npm ci --omit=dev");
  EXPECT_EQ(managerSetupLine(PackageManager::Npm, ""), "");
}

TEST(CommandTable, TheOtherManagersInstallInThePackagesDirectory) {
  const PackageSet tools{"backend", {"nodemon", "typescript@5"}, true};
  const std::vector<std::pair<PackageManager, std::string>> cases = {
      {PackageManager::Pnpm, "pnpm add --save-dev nodemon typescript@5"},
      {PackageManager::YarnClassic, "yarn add --dev nodemon typescript@5"},
      {PackageManager::YarnBerry, "yarn add --dev nodemon typescript@5"},
      {PackageManager::Bun, "bun add --dev nodemon typescript@5"},
  };
  for (const auto& [manager, line] : cases) {
    const Command command = addCommand(manager, tools);
    EXPECT_EQ(commandLine(command), line);
    // The rendered line does not show the directory, so it is checked apart: npm names it with
    // --prefix, these managers are run inside it.
    EXPECT_EQ(command.workingDir, "backend");
  }
}

}  // namespace
