#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "node_tools.h"
#include "project_fields.h"
#include "shell_words.h"
#include "template.h"
#include "test_support.h"
#include "vscode/launch_json_medium.h"
#include "vscode/launch_json_small.h"
#include "vscode/tasks_json_medium.h"
#include "vscode/tasks_json_small.h"

using Json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

namespace {

std::string render(std::string_view text, const Ports& ports) {
  return test_support::renderText(text, templateFields(ports), "template");
}

Json renderJson(std::string_view text, const Ports& ports) {
  std::string rendered = render(text, ports);
  try {
    return Json::parse(rendered);
  } catch (const Json::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << rendered;
    return Json::object();
  }
}

Keys keysOf(const Json& object) {
  Keys keys;
  for (auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Each entry by its label or name, with its members in order.
std::vector<std::pair<std::string, Keys>> entries(const Json& list, const std::string& nameKey) {
  std::vector<std::pair<std::string, Keys>> result;
  for (const Json& entry : list) result.emplace_back(entry.value(nameKey, "?"), keysOf(entry));
  return result;
}

const Json* entryNamed(const Json& list, const std::string& nameKey, const std::string& name) {
  for (const Json& entry : list) {
    if (entry.value(nameKey, "") == name) return &entry;
  }
  return nullptr;
}

const Keys killTask = {"label", "type", "windows", "linux", "osx", "presentation", "problemMatcher"};
const Keys installTask = {"label", "type", "command", "options"};
const Keys startTask = {"label", "type", "command", "options", "isBackground", "problemMatcher"};
const Keys dockerTask = {"type", "label", "command", "group"};
const Keys lintTask = {"label", "type", "command", "options", "problemMatcher"};
const Keys terminateTask = {"label", "command", "type", "problemMatcher"};
const Keys onlyFrontendTask = {"label", "type", "command", "dependsOn", "options", "isBackground", "problemMatcher"};
const Keys testConfig = {"type", "request", "name", "runtimeArgs", "program", "cwd", "console", "internalConsoleOptions"};
const Keys backendConfig = {"type", "request", "name", "skipFiles", "cwd", "internalConsoleOptions",
                            "env", "runtimeArgs", "program", "preLaunchTask"};
// No runtimeExecutable: the editor's debugger finds the browser on each system.
const Keys chromeConfig = {"name", "type", "request", "url", "webRoot", "preLaunchTask",
                           "postDebugTask", "sourceMaps", "skipFiles"};

void expectKillTask(const Json& tasks, const std::string& port) {
  const Json* task = entryNamed(tasks, "label", "Kill" + port);
  ASSERT_NE(task, nullptr) << "Kill" + port;
  // In Windows PowerShell, whatever shell the editor runs tasks in otherwise.
  EXPECT_EQ((*task)["windows"]["command"], "Get-NetTCPConnection -LocalPort " + port +
                                               " -State Listen -ErrorAction SilentlyContinue | ForEach-Object { "
                                               "Stop-Process -Id $_.OwningProcess -Force }");
  EXPECT_EQ((*task)["windows"]["options"],
            Json::parse(R"({"shell": {"executable": "powershell.exe", "args": ["-NoProfile", "-Command"]}})"));
  EXPECT_EQ((*task)["linux"]["command"], "fuser -k " + port + "/tcp");
  EXPECT_EQ((*task)["osx"]["command"], "lsof -ti:" + port + " | xargs kill");
  EXPECT_EQ((*task)["presentation"], Json::parse(R"({"reveal": "always", "panel": "new"})"));
  EXPECT_EQ((*task)["problemMatcher"], Json::array());
}

void expectCommonTasks(const Json& document, const std::string& imageName) {
  const Json& tasks = document["tasks"];
  // the backend's lint script, its findings as the editor's problems
  const Json* lint = entryNamed(tasks, "label", "Lint Backend");
  ASSERT_NE(lint, nullptr);
  EXPECT_EQ((*lint)["command"], "npm run lint");
  EXPECT_EQ((*lint)["options"]["cwd"], "${workspaceFolder}/backend");
  EXPECT_EQ((*lint)["problemMatcher"], Json::parse(R"(["$eslint-stylish"])"));
  const auto scripts = backendScripts(false);
  EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [](const auto& script) { return script.first == "lint"; }));
  const Json* start = entryNamed(tasks, "label", "Start Backend");
  ASSERT_NE(start, nullptr);
  // the backend as the next steps start it, in the same directory
  const Command backend = startBackendCommand(PackageManager::Npm);
  EXPECT_EQ((*start)["command"], commandLine(backend));
  EXPECT_EQ((*start)["options"]["cwd"], "${workspaceFolder}/" + backend.workingDir);
  EXPECT_EQ(keysOf((*start)["problemMatcher"]), (Keys{"owner", "pattern", "background"}));
  EXPECT_EQ(keysOf((*start)["problemMatcher"]["pattern"]), (Keys{"regexp", "file", "location", "message"}));
  EXPECT_EQ(keysOf((*start)["problemMatcher"]["background"]), (Keys{"activeOnStart", "beginsPattern", "endsPattern"}));
  // The task counts as started on the line each backend prints when it listens.
  // (A plain-text pattern, so finding it is matching it.)
  const std::string ends = (*start)["problemMatcher"]["background"]["endsPattern"];
  EXPECT_EQ(ends.find_first_of("^$.*+?()[]{}|\\"), std::string::npos) << ends;
  for (const std::string line : {"Server läuft auf Port 8800", "Server läuft unter http://127.0.0.1:8800"}) {
    EXPECT_NE(line.find(ends), std::string::npos) << line;
  }
  const Json* docker = entryNamed(tasks, "label", "Docker Build");
  ASSERT_NE(docker, nullptr);
  // No build argument (the Dockerfiles declare none); the image named by the
  // project name, which is lower case as Docker wants it.
  EXPECT_EQ((*docker)["command"], "docker build -t " + imageName + " .");
  const Json* terminate = entryNamed(tasks, "label", "Terminate All Tasks");
  ASSERT_NE(terminate, nullptr);
  EXPECT_EQ((*terminate)["command"], "echo ${input:terminate}");
  EXPECT_EQ(document["inputs"], Json::parse(R"([{"id": "terminate", "type": "command",
      "command": "workbench.action.tasks.terminate", "args": "terminateAll"}])"));
}

// The backend and its tests run in backend/ with ts-node's register hook,
// which the backend installs; the tests under Node's own runner.
void expectBackendDebug(const Json& configurations) {
  const Json* backend = entryNamed(configurations, "name", "Debug Backend");
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ((*backend)["env"], Json::parse(R"({"LOCAL_MODE": "true"})"));
  EXPECT_EQ((*backend)["runtimeArgs"], Json::parse(R"(["-r", "ts-node/register", "--unhandled-rejections=strict", "--nolazy"])"));
  EXPECT_EQ((*backend)["program"], "${workspaceFolder}/backend/src/index.ts");
  EXPECT_EQ((*backend)["cwd"], "${workspaceFolder}/backend");
  EXPECT_EQ((*backend)["preLaunchTask"], "Install Backend Dependencies");
  const Json* tests = entryNamed(configurations, "name", "Debug Backend Tests");
  ASSERT_NE(tests, nullptr);
  EXPECT_EQ((*tests)["runtimeArgs"], Json::parse(R"(["-r", "ts-node/register", "--test"])"));
  EXPECT_EQ((*tests)["program"], "${workspaceFolder}/backend/test/index.test.ts");
  EXPECT_EQ((*tests)["cwd"], "${workspaceFolder}/backend");
}

}  // namespace

TEST(TasksJsonSmall, EntriesAndMembersInOrderWithTheBackendPort) {
  Json document = renderJson(vscode::TasksJsonSmall, Ports{0, 8800, "", "shop"});
  EXPECT_EQ(keysOf(document), (Keys{"version", "tasks", "inputs"}));
  EXPECT_EQ(document["version"], "2.0.0");
  EXPECT_EQ(entries(document["tasks"], "label"), (std::vector<std::pair<std::string, Keys>>{
                                                     {"Kill8800", killTask},
                                                     {"Install Backend Dependencies", installTask},
                                                     {"Start Backend", startTask},
                                                     {"Lint Backend", lintTask},
                                                     {"Docker Build", dockerTask},
                                                     {"Terminate All Tasks", terminateTask},
                                                 }));
  expectKillTask(document["tasks"], "8800");
  expectCommonTasks(document, "shop");
}

TEST(TasksJsonMedium, EntriesAndMembersInOrderWithBothPorts) {
  struct Case {
    std::string frontend, startCommand, endsPattern;
  };
  // A project without a frontend choice starts create-react-app's server.
  const Case cases[] = {
      {"cra", "npm start", "Compiled successfully|Compiled with warnings|webpack compiled"},
      {"", "npm start", "Compiled successfully|Compiled with warnings|webpack compiled"},
      {"vite", "npm run dev", "VITE.*ready in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    Json document = renderJson(vscode::TasksJsonMedium, Ports{3000, 8800, c.frontend, "web-shop-2"});
    EXPECT_EQ(keysOf(document), (Keys{"version", "tasks", "inputs"}));
    EXPECT_EQ(entries(document["tasks"], "label"), (std::vector<std::pair<std::string, Keys>>{
                                                       {"Kill3000", killTask},
                                                       {"Kill8800", killTask},
                                                       {"Install Backend Dependencies", installTask},
                                                       {"Start Backend", startTask},
                                                       {"Start Frontend", startTask},
                                                       {"Lint Backend", lintTask},
                                                       {"Docker Build", dockerTask},
                                                       {"Terminate All Tasks", terminateTask},
                                                       {"only Frontend", onlyFrontendTask},
                                                   }));
    expectKillTask(document["tasks"], "3000");
    expectKillTask(document["tasks"], "8800");
    expectCommonTasks(document, "web-shop-2");
    for (const std::string label : {"Start Frontend", "only Frontend"}) {
      const Json* task = entryNamed(document["tasks"], "label", label);
      ASSERT_NE(task, nullptr);
      EXPECT_EQ((*task)["command"], c.startCommand);
      EXPECT_EQ((*task)["options"]["cwd"], "${workspaceFolder}/frontend");
      EXPECT_EQ((*task)["problemMatcher"]["owner"], "javascript");
      EXPECT_EQ((*task)["problemMatcher"]["background"]["endsPattern"], c.endsPattern);
    }
    EXPECT_EQ((*entryNamed(document["tasks"], "label", "only Frontend"))["dependsOn"],
              Json::parse(R"(["Start Backend"])"));
  }
}

TEST(TasksJson, TheTasksRunTheProjectsManager) {
  struct Case {
    PackageManager manager;
    std::string install, lint, startBackend;
  };
  const Case cases[] = {
      {PackageManager::Pnpm, "pnpm install", "pnpm run lint", "pnpm run dev"},
      {PackageManager::Bun, "bun install", "bun run lint", "bun run dev"},
  };
  for (const Case& c : cases) {
    for (std::string_view text : {vscode::TasksJsonSmall, vscode::TasksJsonMedium}) {
      SCOPED_TRACE(c.install + (text == vscode::TasksJsonSmall ? ", small" : ", medium"));
      const Json document = renderJson(text, Ports{3000, 8800, "vite", "shop", c.manager});
      const std::pair<std::string, std::string> expected[] = {
          {"Install Backend Dependencies", c.install}, {"Lint Backend", c.lint}, {"Start Backend", c.startBackend}};
      for (const auto& [label, command] : expected) {
        const Json* task = entryNamed(document["tasks"], "label", label);
        ASSERT_NE(task, nullptr) << label;
        EXPECT_EQ((*task)["command"], command) << label;
      }
    }
  }
}

// What each frontend's development server prints up to the point where it
// serves, as the editor applies the task's pattern to each line (a
// JavaScript regex).
TEST(TasksJsonMedium, TheFrontendTaskIsReadyOnTheServersReadyLineOnly) {
  struct Case {
    std::string frontend;
    std::vector<std::string> readyLines, earlierLines;
  };
  const Case cases[] = {
      // "npm run dev" of Vite, as a pipe gets it, with FORCE_COLOR=1, and in a
      // terminal (colours, line ends with CR); npm's echo of the script comes
      // first and must not count as ready
      {"vite",
       {
           "  VITE v8.4.4  ready in 518 ms",
           "  \x1b[32m\x1b[1mVITE\x1b[22m v8.4.4\x1b[39m  \x1b[2mready in \x1b[0m\x1b[1m545\x1b[22m\x1b[2m\x1b[0m ms\x1b[22m",
           "  \x1b[32m\x1b[1mVITE\x1b[22m v8.4.4\x1b[39m  \x1b[2mready in \x1b[0m\x1b[1m499\x1b[22m\x1b[2m\x1b[0m ms\x1b[22m\r",
       },
       {"", "> frontend@0.0.0 dev", "> vite", "\r", "> vite\r", "\x1b[1;1H\x1b[0J\r"}},
      // "npm start" of react-scripts 5, with colours as in a terminal: ready
      // once the first build is served (also with warnings, or errors the
      // page shows), not at npm's echo of the command
      {"cra",
       {
           "Compiled successfully!",
           "\x1b[32mCompiled successfully!\x1b[39m",
           "\x1b[33mCompiled with warnings.\x1b[39m",
           "webpack compiled \x1b[1m\x1b[32msuccessfully\x1b[39m\x1b[22m",
           "webpack compiled with \x1b[1m\x1b[31m1 error\x1b[39m\x1b[22m",
       },
       {"", "> frontend@0.1.0 start", "> PORT=3000 BROWSER=None react-scripts start",
        "\x1b[36mStarting the development server...\x1b[39m", "Compiling...", "\x1b[31mFailed to compile.\x1b[39m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontend);
    Json document = renderJson(vscode::TasksJsonMedium, Ports{3000, 8800, c.frontend, "shop"});
    const Json* task = entryNamed(document["tasks"], "label", "Start Frontend");
    ASSERT_NE(task, nullptr);
    const std::string pattern = (*task)["problemMatcher"]["background"]["endsPattern"];
    const std::regex endsPattern(pattern, std::regex::ECMAScript);
    for (const std::string& line : c.readyLines) EXPECT_TRUE(std::regex_search(line, endsPattern)) << line;
    for (const std::string& line : c.earlierLines) EXPECT_FALSE(std::regex_search(line, endsPattern)) << line;
  }
}

TEST(LaunchJsonSmall, SameTextWhateverThePorts) {
  std::string text(vscode::LaunchJsonSmall);
  EXPECT_EQ(render(text, Ports{0, 8800, "", "shop"}), text);
  EXPECT_EQ(render(text, Ports{3000, 1, "cra", "other"}), text);
  Json document = renderJson(text, Ports{0, 8800, "", "shop"});
  EXPECT_EQ(keysOf(document), (Keys{"version", "configurations"}));
  EXPECT_EQ(document["version"], "0.2.0");
  EXPECT_EQ(entries(document["configurations"], "name"),
            (std::vector<std::pair<std::string, Keys>>{{"Debug Backend Tests", testConfig}, {"Debug Backend", backendConfig}}));
  expectBackendDebug(document["configurations"]);
}

TEST(LaunchJsonMedium, ChromeEntriesOpenTheFrontendPort) {
  Json document = renderJson(vscode::LaunchJsonMedium, Ports{3000, 8800, "cra", "shop"});
  EXPECT_EQ(keysOf(document), (Keys{"version", "configurations", "compounds"}));
  Keys hiddenChrome = chromeConfig;
  hiddenChrome.push_back("presentation");
  EXPECT_EQ(entries(document["configurations"], "name"), (std::vector<std::pair<std::string, Keys>>{
                                                             {"[Compound] Debug Frontend without Backend", hiddenChrome},
                                                             {"Debug Backend Tests", testConfig},
                                                             {"Debug Backend", backendConfig},
                                                             {"Debug Frontend", chromeConfig},
                                                         }));
  const std::map<std::string, std::string> preLaunch = {{"[Compound] Debug Frontend without Backend", "Start Frontend"},
                                                        {"Debug Frontend", "only Frontend"}};
  for (const auto& [name, task] : preLaunch) {
    const Json* entry = entryNamed(document["configurations"], "name", name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((*entry)["url"], "http://localhost:3000");
    EXPECT_EQ((*entry)["preLaunchTask"], task);
    EXPECT_EQ((*entry)["postDebugTask"], "Terminate All Tasks");
  }
  expectBackendDebug(document["configurations"]);
  EXPECT_EQ(document["compounds"], Json::parse(R"([{"name": "Debug Frontend and Backend",
      "configurations": ["Debug Backend", "[Compound] Debug Frontend without Backend"]}])"));
  EXPECT_EQ(render(vscode::LaunchJsonMedium, Ports{3000, 8800, "cra", "shop"}).find("8800"), std::string::npos);
}
