// What both kinds' Dockerfiles promise of their images, checked on the
// rendered texts: pinned bases with one Node major, dependencies installed
// from the lock file before the sources arrive, production dependencies only
// in the final stage, which runs in production mode with a health check and
// an exec-form command.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "project_fields.h"
#include "template.h"
#include "test_support.h"
#include "textbausteine/medium_project_dockerfile.h"
#include "textbausteine/small_web_project_dockerfile.h"

namespace {

struct Instruction {
  std::string keyword;
  std::string args;
};

struct Stage {
  std::string base;
  std::string name;
  std::vector<Instruction> instructions;
};

// The instructions with their continuation lines joined, comments dropped,
// grouped by FROM.
std::vector<Stage> stagesOf(const std::string& dockerfile) {
  std::vector<Stage> stages;
  std::istringstream in(dockerfile);
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() == '#') continue;
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    pending += line;
    std::string text = pending;
    pending.clear();
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    text = text.substr(start);
    std::size_t space = text.find(' ');
    Instruction instruction{text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1)};
    if (instruction.keyword == "FROM") {
      std::smatch m;
      std::regex_match(instruction.args, m, std::regex(R"((\S+)(?: AS (\S+))?)"));
      stages.push_back({m[1], m[2], {}});
      continue;
    }
    if (stages.empty()) {
      ADD_FAILURE() << instruction.keyword << " before the first FROM";
      continue;
    }
    stages.back().instructions.push_back(instruction);
  }
  return stages;
}

// The index of the first instruction of the stage with that keyword whose
// arguments start with prefix; -1 when there is none.
int indexOf(const Stage& stage, const std::string& keyword, const std::string& prefix = "") {
  for (std::size_t i = 0; i < stage.instructions.size(); ++i) {
    const Instruction& instruction = stage.instructions[i];
    if (instruction.keyword == keyword && instruction.args.starts_with(prefix)) return static_cast<int>(i);
  }
  return -1;
}

nlohmann::json execForm(const std::string& args) {
  try {
    return nlohmann::json::parse(args);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not an exec form: " << args << " (" << error.what() << ")";
    return nlohmann::json::array();
  }
}

struct Case {
  std::string what;
  std::string_view text;
  Config config;
  std::string servedPort;  // what the image listens on and the health check asks
};

const Case cases[] = {
    {"small", textbausteine::SmallWebProjectDockerfileTemplate, Config{"shop", "express", 9123, 0, 0, "", ""}, "9123"},
    {"medium, create-react-app", textbausteine::MediumProjectDockerfileTemplate,
     Config{"shop", "fastify", 9123, 4711, 3456, "", "cra"}, "4711"},
    {"medium, Vite", textbausteine::MediumProjectDockerfileTemplate,
     Config{"shop", "express", 9123, 4711, 3456, "", "vite"}, "4711"},
};

std::vector<Stage> render(const Case& c) {
  return stagesOf(test_support::renderText(c.text, templateFields(c.config)));
}

}  // namespace

TEST(Dockerfiles, BaseImagesArePinnedAndEveryNodeStageRunsTheSameMajor) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Stage> stages = render(c);
    ASSERT_GE(stages.size(), 3u);
    for (const Stage& stage : stages) {
      // a line's tag: a version, never latest, mainline or none
      EXPECT_TRUE(std::regex_match(stage.base, std::regex(R"((node|nginx):\d+(\.\d+)*-[a-z]+(-slim)?)")))
          << stage.base;
    }
    for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
      // the medium kind's nginx target (for Kubernetes) stands beside the Node stages
      EXPECT_EQ(stages[i].base, stages[i].name == "nginx" ? "nginx:1.30-trixie" : "node:26-trixie-slim") << i;
    }
  }
  // nginx's stable lines have even minor numbers
  const std::vector<Stage> medium = render(cases[1]);
  EXPECT_EQ(medium.back().base, "nginx:1.30-trixie");
}

TEST(Dockerfiles, EachInstallRunsFromTheLockFileBeforeTheSourcesArrive) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Stage& stage : render(c)) {
      SCOPED_TRACE(stage.name);
      for (const Instruction& instruction : stage.instructions) {
        // no install that ignores the lock file, no global compiler
        if (instruction.keyword == "RUN") {
          EXPECT_EQ(instruction.args.find("npm install"), std::string::npos);
        }
      }
      int install = indexOf(stage, "RUN", "npm ci");
      if (install < 0) continue;
      const bool productionOnly = stage.instructions[static_cast<std::size_t>(install)].args == "npm ci --omit=dev";
      const std::string dir = stage.name.starts_with("frontend") ? "frontend" : "backend";
      int manifests = indexOf(stage, "COPY", dir + "/package.json " + dir + "/package-lock.json ");
      EXPECT_GE(manifests, 0);
      EXPECT_LT(manifests, install);
      int sources = indexOf(stage, "COPY", dir + " ");
      int build = indexOf(stage, "RUN", "npm run build");
      if (productionOnly) {
        // the production install: package files only
        EXPECT_EQ(sources, -1);
        EXPECT_EQ(build, -1);
      } else {
        // the project's own TypeScript, or the frontend's build tool
        EXPECT_GT(sources, install);
        EXPECT_GT(build, sources);
      }
    }
  }
}

TEST(Dockerfiles, TheFinalStageRunsProductionDependenciesInProductionModeWithAHealthCheck) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Stage> stages = render(c);
    const Stage& final = stages.back();
    EXPECT_GE(indexOf(final, "ENV", "NODE_ENV=production"), 0);

    // node_modules only from the stage that installs without the development dependencies
    int modules = -1;
    for (std::size_t i = 0; i < final.instructions.size(); ++i) {
      const Instruction& instruction = final.instructions[i];
      if (instruction.keyword != "COPY" || instruction.args.find("/node_modules ") == std::string::npos) continue;
      modules = static_cast<int>(i);
      std::smatch from;
      ASSERT_TRUE(std::regex_search(instruction.args, from, std::regex(R"(--from=(\S+))")));
      for (const Stage& stage : stages) {
        if (stage.name == from[1].str()) {
          EXPECT_GE(indexOf(stage, "RUN", "npm ci --omit=dev"), 0) << stage.name;
        }
      }
    }
    EXPECT_GE(modules, 0);

    nlohmann::json command = execForm(final.instructions.back().args);
    EXPECT_EQ(final.instructions.back().keyword, "CMD");
    EXPECT_TRUE(command.is_array() && !command.empty());

    int health = indexOf(final, "HEALTHCHECK");
    ASSERT_GE(health, 0);
    std::smatch check;
    const std::string args = final.instructions[static_cast<std::size_t>(health)].args;
    ASSERT_TRUE(std::regex_search(args, check, std::regex(R"(\bCMD\s+(\[.*\])$)"))) << args;
    nlohmann::json probe = execForm(check[1]);
    ASSERT_EQ(probe.size(), 3u);
    EXPECT_EQ(probe[0], "node");  // no curl or wget in the image: Node's own fetch
    EXPECT_EQ(probe[1], "-e");
    const std::string script = probe[2];
    EXPECT_NE(script.find("fetch('http://127.0.0.1:"), std::string::npos) << script;
    EXPECT_NE(script.find(c.servedPort), std::string::npos) << script;
    EXPECT_NE(script.find("process.exit(1)"), std::string::npos) << script;
  }
}

// The backend never runs as root: the small kind's final stage switches to
// the Node image's user by its number (which a cluster's runAsNonRoot can
// check), the medium kind's start script drops to the user id its final
// stage creates (nginx's master needs root for its port).
TEST(Dockerfiles, TheBackendRunsUnprivileged) {
  const std::vector<Stage> small = render(cases[0]);
  int user = indexOf(small.back(), "USER");
  ASSERT_GE(user, 0);
  EXPECT_EQ(small.back().instructions[static_cast<std::size_t>(user)].args, "1000:1000");
  EXPECT_GT(user, indexOf(small.back(), "COPY"));

  const std::vector<Stage> medium = render(cases[1]);
  EXPECT_EQ(indexOf(medium.back(), "USER"), -1);
  int created = indexOf(medium.back(), "RUN", "apt-get update");
  ASSERT_GE(created, 0);
  EXPECT_NE(medium.back().instructions[static_cast<std::size_t>(created)].args.find("useradd --system --uid 10001"),
            std::string::npos);
}
