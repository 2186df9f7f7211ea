// The editor files of the web kinds as a run writes them, with the
// stand-ins: everything a debug configuration or task names is there in the
// project the run made.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Turns an editor path into one relative to the project, so that it can be joined to the scratch
// directory: "${workspaceFolder}/backend" becomes "backend". Only a leading variable with its
// slash is cut; any other path comes back unchanged.
std::string resolved(std::string path) {
  const std::string variable = "${workspaceFolder}/";
  if (path.starts_with(variable)) path.replace(0, variable.size(), "");
  return path;
}

}  // namespace

// Works from the tasks to the launch configurations to their compounds, since each stage is
// checked against the labels or names gathered in the one before.
TEST(EditorFiles, EveryConfigurationAndTaskNamesWhatTheRunMade) {
  struct Case {
    std::string what;
    Lines args;
    // The closing brace and backtick pin the end of a template literal: "}/`" matches a request
    // for the root only, not one for "/api/hello".
    std::string testedPath;  // what the sample test asks the backend for
  };
  const Case cases[] = {
      {"a, express", {"--kind", "a", "--server", "express"}, "}/`"},
      {"b, fastify", {"--kind", "b", "--server", "fastify"}, "}/api/hello`"},
      {"b, express, Vite", {"--kind", "b", "--server", "express", "--frontend", "vite"}, "}/api/hello`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch = makeScratch();
    RunOptions options;
    options.args = c.args;
    options.args.insert(options.args.end(), {"--name", "web-shop", "--yes"});
    RunResult result = runGeruest(scratch, "", options);
    // Ends the whole test, later cases included, as the checks below need the files of a finished
    // run.
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const fs::path project = scratch.work;

    Json tasks = Json::parse(readFile(project / ".vscode/tasks.json"));
    std::set<std::string> labels;
    for (const Json& task : tasks["tasks"]) {
      labels.insert(task["label"].get<std::string>());
      // The key is optional, and operator[] on a const Json must not be given a missing key.
      if (task.contains("options")) {
        const std::string cwd = resolved(task["options"]["cwd"]);
        EXPECT_TRUE(fs::is_directory(project / cwd)) << task["label"] << ": " << cwd;
      }
      if (task["label"] == "Docker Build") {
        EXPECT_EQ(task["command"], "docker build -t web-shop .");
      }
    }

    Json launch = Json::parse(readFile(project / ".vscode/launch.json"));
    std::set<std::string> names;
    for (const Json& configuration : launch["configurations"]) {
      const std::string name = configuration["name"];
      names.insert(name);
      // node and the browser are the editor's to find on each system
      EXPECT_FALSE(configuration.contains("runtimeExecutable")) << name;
      // Either task may be absent, but one that is named must be a label from tasks.json.
      for (const char* task : {"preLaunchTask", "postDebugTask"}) {
        if (configuration.contains(task)) {
          EXPECT_TRUE(labels.contains(configuration[task])) << name << ": " << configuration[task];
        }
      }
      // Program and cwd are looked up for node configurations only.
      if (configuration["type"] != "node") continue;
      EXPECT_TRUE(fs::is_regular_file(project / resolved(configuration["program"]))) << name;
      EXPECT_TRUE(fs::is_directory(project / resolved(configuration["cwd"]))) << name;
    }
    // Without compounds the default empty array makes this loop do nothing.
    for (const Json& compound : launch.value("compounds", Json::array())) {
      for (const Json& name : compound["configurations"]) EXPECT_TRUE(names.contains(name)) << name;
    }

    const std::string sample = readFile(project / "backend/test/index.test.ts");
    EXPECT_NE(sample.find("import { test } from 'node:test';"), std::string::npos) << sample;
    EXPECT_NE(sample.find("['-r', 'ts-node/register', path.join('src', 'index.ts')]"), std::string::npos) << sample;
    EXPECT_NE(sample.find(c.testedPath), std::string::npos) << sample;
    removeScratch(scratch);
  }
}
