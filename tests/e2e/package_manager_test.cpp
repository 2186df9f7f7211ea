// The package manager (--pm, or the one that started the tool) and
// --no-install, run as the real binary with the stand-ins for npm, pnpm,
// yarn and bun.

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

class PackageManager : public InScratch {
 protected:
  // Takes both lists by value and moves them into the options, so the shared constant lists stay
  // as they are. The two STANDIN_ entries are appended after the caller's own.
  RunResult run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    RunOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    options.env.push_back("STANDIN_RN_APP=1");
    options.env.push_back("STANDIN_CRA_NPM_INSTALL=1");
    return runGeruest(scratch, "", options);
  }

  // The lines of the output from "Nächste Schritte:" on.
  static Lines nextSteps(const std::string& out) {
    // The heading has to be a whole line of its own. It is left out of the result, and output
    // without it gives an empty list; the check for end() also keeps heading + 1 from stepping
    // past the end.
    Lines lines = linesOf(out);
    auto heading = std::find(lines.begin(), lines.end(), "Nächste Schritte:");
    return Lines(heading == lines.end() ? lines.end() : heading + 1, lines.end());
  }
};

// Base command lines, extended at their end by with(). kindBCra names no frontend, and the rows
// built on it expect create-react-app; adding --frontend vite turns it into a Vite project with an
// express backend.
const std::vector<std::string> kindA = {"--yes", "-k", "a", "--name", "shop", "-s", "express"};
const std::vector<std::string> kindBVite = {"--yes", "-k", "b", "--name", "shop", "-s", "fastify", "--frontend", "vite"};
const std::vector<std::string> kindBCra = {"--yes", "-k", "b", "--name", "shop", "-s", "express"};
const std::vector<std::string> kindC = {"--yes", "-k", "c", "--name", "app"};

// Works on its own copy of args and appends at the end, so the last word a caller passes is
// args.back() of the result. The first test relies on that to tell its pnpm row of kind c.
std::vector<std::string> with(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// One run and what it must leave. The rows fill the fields by position, so a new field or another
// order means changing each row.
struct ManagerCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // For kind b the frontend's commands stand before the backend's, because the record is sorted
  // with byLane before it is compared.
  Lines commands;       // as the stand-ins recorded them, in order
  // An empty name marks the rows of kind c and ends their checks before the Dockerfile and the
  // tasks are read.
  std::string lockFile;  // in each stage's COPY line and beside each package.json
  // Holds the build lines as well as the installs. For kind a with npm that is the full install,
  // the build, and then the install without development packages; kind b has one more install and
  // build for the frontend.
  Lines frozen;          // the RUN lines of the Dockerfile's installs, in order
  std::string setup;     // the manager's own install in each stage ("" for npm)
  // The command expected of the task "Install Backend Dependencies" in .vscode/tasks.json.
  std::string taskInstall;
  // Must not be empty: the loop reads its first line to learn which program names the other next
  // steps may mention.
  Lines next;            // the next steps that name the manager
};

// Contains its runner, npx, because the rows expect the same line whichever manager was chosen.
const std::string craLine = "npx --legacy-peer-deps create-react-app frontend --template cra-template-pwa-typescript";
// Has no runner in front: the rows put npx, pnpm dlx or bunx before it and add --pm or
// --skip-install behind it.
const std::string rnLine =
    "@react-native-community/cli@latest init MyReactNativeApp --template @react-native-community/template@latest";

// Each row is one run, checked in four places: the recorded commands, the next steps, the
// Dockerfile with the lock files, and the editor's task. A manager that is right in one place and
// forgotten in another therefore fails under the name of its row.
TEST_F(PackageManager, EachManagerRunsEveryCommandAndIsNamedInTheImageTheTasksAndTheNextSteps) {
  const std::vector<ManagerCase> cases = {
      {"a with npm, as always",
       with(kindA, {"--pm", "npm"}),
       {},
       {"npm init -y (in backend)", expressInstall, expressDevTools},
       "package-lock.json",
       {"RUN npm ci", "RUN npm run build", "RUN npm ci --omit=dev"},
       "",
       "npm install",
       {"  Backend starten:   cd backend && npm run dev"}},
      {"a with pnpm",
       with(kindA, {"--pm", "pnpm"}),
       {},
       {"pnpm --version", "pnpm add " + expressPackages + " (in backend)",
        "pnpm add --save-dev " + expressDevPackages + " (in backend)"},
       "pnpm-lock.yaml",
       {"RUN npm install -g pnpm@10.2.0", "RUN pnpm install --frozen-lockfile", "RUN pnpm run build",
        "RUN npm install -g pnpm@10.2.0", "RUN pnpm install --frozen-lockfile --prod"},
       "RUN npm install -g pnpm@10.2.0",
       "pnpm install",
       {"  Backend starten:   cd backend && pnpm run dev"}},
      {"a with yarn 1",
       with(kindA, {"--pm", "yarn"}),
       {},
       {"yarn --version", "yarn add " + expressPackages + " (in backend)",
        "yarn add --dev " + expressDevPackages + " (in backend)"},
       "yarn.lock",
       {"RUN npm install -g yarn@1.22.22", "RUN yarn install --frozen-lockfile", "RUN yarn run build",
        "RUN npm install -g yarn@1.22.22", "RUN yarn install --frozen-lockfile --production"},
       "RUN npm install -g yarn@1.22.22",
       "yarn install",
       {"  Backend starten:   cd backend && yarn run dev"}},
      {"a with yarn 4",
       with(kindA, {"--pm", "yarn"}),
       {"STANDIN_YARN_VERSION=4.5.1"},
       {"yarn --version", "yarn add " + expressPackages + " (in backend)",
        "yarn add --dev " + expressDevPackages + " (in backend)"},
       "yarn.lock",
       {"RUN npm install -g @yarnpkg/cli-dist@4.5.1", "RUN yarn install --immutable", "RUN yarn run build",
        "RUN npm install -g @yarnpkg/cli-dist@4.5.1", "RUN yarn workspaces focus --all --production"},
       "RUN npm install -g @yarnpkg/cli-dist@4.5.1",
       "yarn install",
       {"  Backend starten:   cd backend && yarn run dev"}},
      {"a with bun",
       with(kindA, {"--pm", "bun"}),
       {},
       {"bun --version", "bun add " + expressPackages + " (in backend)",
        "bun add --dev " + expressDevPackages + " (in backend)"},
       "bun.lock",
       {"RUN npm install -g bun@1.2.0", "RUN bun install --frozen-lockfile", "RUN bun run build",
        "RUN npm install -g bun@1.2.0", "RUN bun install --frozen-lockfile --production"},
       "RUN npm install -g bun@1.2.0",
       "bun install",
       {"  Backend starten:   cd backend && bun run dev"}},
      {"b with Vite and yarn 1",
       with(kindBVite, {"--pm", "yarn"}),
       {},
       {"yarn --version", "yarn create vite frontend --template react-ts --no-interactive",
        "yarn add --dev vite-plugin-pwa @vite-pwa/assets-generator (in frontend)",
        "yarn add " + fastifyPackages + " (in backend)",
        "yarn add --dev " + fastifyDevPackages + " (in backend)"},
       "yarn.lock",
       {"RUN npm install -g yarn@1.22.22", "RUN yarn install --frozen-lockfile", "RUN yarn run build",
        "RUN npm install -g yarn@1.22.22", "RUN yarn install --frozen-lockfile", "RUN yarn run build",
        "RUN npm install -g yarn@1.22.22", "RUN yarn install --frozen-lockfile --production"},
       "RUN npm install -g yarn@1.22.22",
       "yarn install",
       {"  Backend starten:    cd backend && yarn run dev", "  Frontend starten:   cd frontend && yarn run dev"}},
      {"b with Vite and yarn 4",
       with(kindBVite, {"--pm", "yarn"}),
       {"STANDIN_YARN_VERSION=4.5.1"},
       {"yarn --version", "yarn dlx create-vite@latest frontend --template react-ts --no-interactive",
        "yarn add --dev vite-plugin-pwa @vite-pwa/assets-generator (in frontend)",
        "yarn add " + fastifyPackages + " (in backend)",
        "yarn add --dev " + fastifyDevPackages + " (in backend)"},
       "yarn.lock",
       {"RUN npm install -g @yarnpkg/cli-dist@4.5.1", "RUN yarn install --immutable", "RUN yarn run build",
        "RUN npm install -g @yarnpkg/cli-dist@4.5.1", "RUN yarn install --immutable", "RUN yarn run build",
        "RUN npm install -g @yarnpkg/cli-dist@4.5.1", "RUN yarn workspaces focus --all --production"},
       "RUN npm install -g @yarnpkg/cli-dist@4.5.1",
       "yarn install",
       {"  Backend starten:    cd backend && yarn run dev", "  Frontend starten:   cd frontend && yarn run dev"}},
      {"b with Vite and bun",
       with(kindBVite, {"--pm", "bun"}),
       {},
       {"bun --version", "bunx create-vite@latest frontend --template react-ts --no-interactive",
        "bun add --dev vite-plugin-pwa @vite-pwa/assets-generator (in frontend)",
        "bun add " + fastifyPackages + " (in backend)",
        "bun add --dev " + fastifyDevPackages + " (in backend)"},
       "bun.lock",
       {"RUN npm install -g bun@1.2.0", "RUN bun install --frozen-lockfile", "RUN bun run build",
        "RUN npm install -g bun@1.2.0", "RUN bun install --frozen-lockfile", "RUN bun run build",
        "RUN npm install -g bun@1.2.0", "RUN bun install --frozen-lockfile --production"},
       "RUN npm install -g bun@1.2.0",
       "bun install",
       {"  Backend starten:    cd backend && bun run dev", "  Frontend starten:   cd frontend && bun run dev"}},
      // create-react-app installs with npm whatever runs it: its install goes again
      {"b with create-react-app and pnpm",
       with(kindBCra, {"--pm", "pnpm"}),
       {},
       {"pnpm --version", craLine, "rm -rf ./frontend/.git", "rm -rf ./frontend/node_modules ./frontend/package-lock.json",
        "pnpm add react@18 react-dom@18 (in frontend)", "pnpm add --save-dev http-proxy-middleware@3 (in frontend)",
        "pnpm add " + mediumExpressPackages + " (in backend)",
        "pnpm add --save-dev " + mediumExpressDevPackages + " (in backend)"},
       "pnpm-lock.yaml",
       {"RUN npm install -g pnpm@10.2.0", "RUN pnpm install --frozen-lockfile", "RUN pnpm run build",
        "RUN npm install -g pnpm@10.2.0", "RUN pnpm install --frozen-lockfile", "RUN pnpm run build",
        "RUN npm install -g pnpm@10.2.0", "RUN pnpm install --frozen-lockfile --prod"},
       "RUN npm install -g pnpm@10.2.0",
       "pnpm install",
       {"  Backend starten:    cd backend && pnpm run dev", "  Frontend starten:   cd frontend && pnpm start"}},
      {"c with pnpm: the CLI cannot install with it",
       with(kindC, {"--pm", "pnpm"}),
       {},
       {"pnpm --version", "pnpm dlx " + rnLine + " --skip-install", "pnpm install (in MyReactNativeApp)"},
       "",
       {},
       "",
       "",
       {"  Metro starten: cd MyReactNativeApp && pnpm exec react-native start"}},
      {"c with yarn 1: npx runs the CLI, which installs with yarn",
       with(kindC, {"--pm", "yarn"}),
       {},
       {"yarn --version", "npx " + rnLine + " --pm yarn"},
       "",
       {},
       "",
       "",
       {"  Metro starten: cd MyReactNativeApp && yarn react-native start"}},
      {"c with bun",
       with(kindC, {"--pm", "bun"}),
       {},
       {"bun --version", "bunx " + rnLine + " --pm bun"},
       "",
       {},
       "",
       "",
       {"  Metro starten: cd MyReactNativeApp && bunx react-native start"}},
  };
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    emptyWork(scratch);
    RunResult result = run(c.args, c.env);
    // An ASSERT, since the files read further down are there only after a run that worked.
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // the lanes of kind b run side by side: each keeps its order
    EXPECT_EQ(byLane(recordedCommands(scratch)), c.commands);
    // The expected lines only have to be among the next steps; other steps may stand around them.
    Lines next = nextSteps(result.out);
    for (const std::string& line : c.next) EXPECT_NE(std::find(next.begin(), next.end(), line), next.end()) << line;
    // No next step names another manager.
    for (const std::string& line : next) {
      // The blanks on both sides keep the names apart: " npm " is not found in "cd backend && pnpm
      // run dev", although pnpm contains npm.
      for (const char* other : {" npm ", " npx ", " pnpm ", " yarn ", " bun ", " bunx "}) {
        // A name is allowed if the row's first expected step has it. For "cd backend && pnpm run
        // dev" that is " pnpm ", so a step with " npm " or " npx " fails.
        const bool ours = c.next.front().find(other) != std::string::npos;
        if (!ours) {
          EXPECT_EQ(line.find(other), std::string::npos) << line;
        }
      }
    }
    if (c.lockFile.empty()) {
      // The comparison works in both directions: the pnpm row, whose last argument is "pnpm", must
      // have the file, and the yarn and bun rows must not.
      EXPECT_TRUE(entryExists("MyReactNativeApp/.npmrc") == (c.args.back() == "pnpm"));
      continue;
    }
    const std::string dockerfile = file("Dockerfile");
    // Gathers the RUN lines of all stages from top to bottom, leaving out those that install
    // system packages with apt-get.
    Lines runs;
    for (const std::string& line : linesOf(dockerfile)) {
      // (the nginx target's edit of its configuration is no install)
      if (line.starts_with("RUN ") && line.find("apt-get") == std::string::npos && !line.starts_with("RUN sed "))
        runs.push_back(line);
    }
    // Compares the complete list, so an extra, missing or misplaced install or build fails too.
    EXPECT_EQ(runs, c.frozen);
    for (const std::string& line : linesOf(dockerfile)) {
      // Only the COPY lines that bring a package.json are of interest; those for sources or build
      // results pass by.
      if (!line.starts_with("COPY ") || line.find("package.json") == std::string::npos) continue;
      // The lock file must follow package.json directly and come from the same directory. A line
      // with frontend/ and pnpm, for example, must contain "/package.json
      // frontend/pnpm-lock.yaml". What comes after it is left open, as some setups copy a
      // configuration file too.
      EXPECT_NE(line.find("/package.json " + std::string(line.find("frontend/") != std::string::npos ? "frontend/" : "backend/") +
                          c.lockFile),
                std::string::npos)
          << line;
    }
    if (c.lockFile != "package-lock.json") {
      EXPECT_EQ(dockerfile.find("package-lock.json"), std::string::npos);
      EXPECT_EQ(dockerfile.find("npm ci"), std::string::npos);
      EXPECT_EQ(dockerfile.find("RUN npm run"), std::string::npos);
      // The opening quote finds a start command written as a quoted string, without also matching
      // "pnpm run.
      EXPECT_EQ(dockerfile.find("\"npm run"), std::string::npos);
      // the stand-ins write the lock file where the manager installs; create-react-app's npm one is gone
      EXPECT_TRUE(entryExists("backend/" + c.lockFile));
      // Kind a has no frontend directory, so these checks apply to the rows of kind b.
      if (entryExists("frontend")) {
        EXPECT_TRUE(entryExists("frontend/" + c.lockFile));
        EXPECT_FALSE(entryExists("frontend/package-lock.json"));
        EXPECT_FALSE(entryExists("frontend/node_modules"));
      }
    }
    // Without a "tasks" entry this is null, which iterates as an empty range, so the search below
    // ends at end() and the ASSERT reports it.
    const nlohmann::json tasks = nlohmann::json::parse(file(".vscode/tasks.json"))["tasks"];
    const auto install = std::find_if(tasks.begin(), tasks.end(), [](const nlohmann::json& task) {
      return task["label"] == "Install Backend Dependencies";
    });
    // Stops before the iterator is dereferenced and prints the tasks that were found.
    ASSERT_NE(install, tasks.end()) << tasks.dump(2);
    EXPECT_EQ((*install)["command"], c.taskInstall);
  }
}

TEST_F(PackageManager, Yarn2AndLaterKeepNodeModulesBesideEachPackageJson) {
  RunResult result = run(with(kindBVite, {"--pm", "yarn"}), {"STANDIN_YARN_VERSION=4.5.1"});
  ASSERT_EQ(result.exitStatus, 0) << result.out;
  for (const char* dir : {"backend", "frontend"}) {
    SCOPED_TRACE(dir);
    // The line breaks on both sides make this a whole line, so a commented or longer setting would
    // not match.
    EXPECT_NE(file(std::string(dir) + "/.yarnrc.yml").find("\nnodeLinker: node-modules\n"), std::string::npos);
    EXPECT_TRUE(entryExists(std::string(dir) + "/yarn.lock"));
  }
  const std::string dockerfile = file("Dockerfile");
  // The settings file has to be copied with the lock file, before the install in the image;
  // otherwise yarn would install there without the node-modules linker.
  EXPECT_NE(dockerfile.find("COPY backend/package.json backend/yarn.lock backend/.yarnrc.yml ./"), std::string::npos);
  EXPECT_NE(dockerfile.find("COPY frontend/package.json frontend/yarn.lock frontend/.yarnrc.yml ./"), std::string::npos);
  // its cache and install state stay out of the image and the repository
  EXPECT_NE(file(".dockerignore").find("\n**/.yarn/cache\n"), std::string::npos);
  EXPECT_NE(file(".gitignore").find("\n**/.yarn/*\n!**/.yarn/patches\n"), std::string::npos);
  // yarn 1 gets none of this
  emptyWork(scratch);
  ASSERT_EQ(run(with(kindA, {"--pm", "yarn"})).exitStatus, 0);
  EXPECT_FALSE(entryExists("backend/.yarnrc.yml"));
  // Looks for the bare name, so any rule about yarn's directory would fail here, not just the two
  // above.
  EXPECT_EQ(file(".gitignore").find(".yarn"), std::string::npos);
}

// Goes through the kinds in turn with pnpm: the setting must be there for create-react-app and
// React Native, and absent for Vite and for the backend. The last loop repeats the two kinds that
// need it with --no-install.
TEST_F(PackageManager, PnpmLaysOutNodeModulesFlatWhereReactScriptsOrReactNativeNeedIt) {
  ASSERT_EQ(run(with(kindBCra, {"--pm", "pnpm"})).exitStatus, 0);
  // Compares the whole file: the setting is its only line.
  EXPECT_EQ(file("frontend/.npmrc"), "node-linker=hoisted\n");
  // the image installs with the same layout
  EXPECT_NE(file("Dockerfile").find("COPY frontend/package.json frontend/pnpm-lock.yaml frontend/.npmrc ./"),
            std::string::npos);
  // The target ./ follows the lock file at once, which shows that no .npmrc is copied for the
  // backend.
  EXPECT_NE(file("Dockerfile").find("COPY backend/package.json backend/pnpm-lock.yaml ./"), std::string::npos);
  EXPECT_FALSE(entryExists("backend/.npmrc"));
  // Vite and the backend keep pnpm's own layout
  emptyWork(scratch);
  ASSERT_EQ(run(with(kindBVite, {"--pm", "pnpm"})).exitStatus, 0);
  EXPECT_FALSE(entryExists("frontend/.npmrc"));
  // The Vite frontend's line ends the same way, in contrast to the one for create-react-app above.
  EXPECT_NE(file("Dockerfile").find("COPY frontend/package.json frontend/pnpm-lock.yaml ./"), std::string::npos);
  emptyWork(scratch);
  ASSERT_EQ(run(with(kindC, {"--pm", "pnpm"})).exitStatus, 0);
  EXPECT_EQ(file("MyReactNativeApp/.npmrc"), "node-linker=hoisted\n");
  // --no-install leaves the install to the user, who then needs the same layout
  for (const auto& kind : {kindC, kindBCra}) {
    emptyWork(scratch);
    RunResult result = run(with(kind, {"--pm", "pnpm", "--no-install"}));
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // Kind c has its app in MyReactNativeApp, while create-react-app's is in frontend; comparing
    // the argument lists picks the path.
    EXPECT_EQ(file(kind == kindC ? "MyReactNativeApp/.npmrc" : "frontend/.npmrc"), "node-linker=hoisted\n");
    // With the line break this matches only at the end of a line, such as "cd MyReactNativeApp &&
    // pnpm install".
    EXPECT_NE(result.out.find(" && pnpm install\n"), std::string::npos) << result.out;
  }
}

// Lets the generator fail while npm's "yes" setting reads false. That setting can only be the
// cause where npx runs the generator, so only there may the tool ask npm for it and mention it.
TEST_F(PackageManager, OnlyAGeneratorRunThroughNpxIsExplainedByNpmsYesSetting) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string failing;  // the generator's line, as STANDIN_FAIL_MATCH takes it
    // True for the rows whose failing line starts with npx; it decides both the number of
    // questions to npm and the hint in the output.
    bool explained;
  };
  // The patterns end in a star so that the arguments need not be repeated. The one for
  // create-react-app also has a star after npx, because an option stands between the two.
  const std::vector<Case> cases = {
      // yarn 1 runs create-vite through its own `yarn create`, which asks nothing
      {"vite with yarn 1", with(kindBVite, {"--pm", "yarn"}), "yarn create vite*", false},
      {"vite with pnpm", with(kindBVite, {"--pm", "pnpm"}), "pnpm dlx create-vite*", false},
      // yarn 1 has no runner of its own for the React Native CLI: npx runs it
      {"react native with yarn 1", with(kindC, {"--pm", "yarn"}), "npx @react-native-community/cli*", true},
      {"create-react-app with pnpm", with(kindBCra, {"--pm", "pnpm"}), "npx *create-react-app*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emptyWork(scratch);
    RunResult result = run(c.args, {"STANDIN_FAIL_MATCH=" + c.failing, "STANDIN_NPM_YES=false"});
    // The run fails in all rows, with or without the explanation.
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    const Lines recorded = recordedCommands(scratch);
    // Counts whole recorded lines: exactly one question where the hint is due, none elsewhere, so
    // asking in vain fails as well.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "npm config get yes"), c.explained ? 1 : 0);
    EXPECT_EQ(result.out.find("yes=false") != std::string::npos, c.explained) << result.out;
  }
}

// The manager is read from npm_config_user_agent, which package managers set for the programs they
// start. The first recorded command shows which one was taken: the others are asked for their
// version first, while npm begins with npm init.
TEST_F(PackageManager, WithoutTheOptionTheManagerThatStartedTheToolIsTaken) {
  struct Case {
    // The complete environment entry, name and value, as run() takes it.
    std::string agent;
    std::string firstCommand;
  };
  // The name before the slash has to match as a whole: pnpmx/1.0 is not taken for pnpm. An unknown
  // name and an empty value both lead to npm.
  const std::vector<Case> cases = {
      {"npm_config_user_agent=pnpm/9.1.0 npm/? node/v20.11.0 linux x64", "pnpm --version"},
      {"npm_config_user_agent=yarn/1.22.22 npm/? node/v20.11.0 linux x64", "yarn --version"},
      {"npm_config_user_agent=bun/1.1.0 npm/? node/v20.11.0 linux x64", "bun --version"},
      {"npm_config_user_agent=npm/11.0.0 node/v20.11.0 linux x64 workspaces/false", "npm init -y (in backend)"},
      {"npm_config_user_agent=pnpmx/1.0 node/v20", "npm init -y (in backend)"},
      {"npm_config_user_agent=", "npm init -y (in backend)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    emptyWork(scratch);
    RunResult result = run(kindA, {c.agent});
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    Lines commands = recordedCommands(scratch);
    // Guards front() on the next line, which must not be called on an empty list.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), c.firstCommand);
  }
  // --pm wins over the user agent
  emptyWork(scratch);
  // The agent names pnpm and the option npm; a first command of "pnpm --version" would mean that
  // the option had lost.
  ASSERT_EQ(run(with(kindA, {"--pm", "npm"}), {"npm_config_user_agent=pnpm/9.1.0 npm/? node/v20.11.0"}).exitStatus, 0);
  EXPECT_EQ(recordedCommands(scratch).front(), "npm init -y (in backend)");
}

// Covers a manager that cannot be found, in a normal run and in a dry run, and then one that is
// found but gives no usable version. All end with status 1 and leave the work directory without a
// project.
TEST_F(PackageManager, AMissingManagerEndsTheRunBeforeAnythingIsMadeAndTheDryRunSaysSo) {
  const std::string missing =
      "Fehler: der Paketmanager pnpm ist nicht auf PATH; zu haben mit „npm install -g pnpm“. Es wurde nichts erstellt.\n";
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    emptyWork(scratch);
    // Builds the options itself instead of calling run(), which has no parameter for the path.
    RunOptions options;
    options.path = pathWithout(scratch, {"pnpm"});
    options.args = with(kindA, {"--pm", "pnpm", "new-project"});
    if (dryRun) options.args.push_back("--dry-run");
    RunResult result = runGeruest(scratch, "", options);
    EXPECT_EQ(result.exitStatus, 1);
    // Compares the complete output. The dry run prints its own introduction and then the very same
    // message, so the two wordings cannot drift apart.
    EXPECT_EQ(result.out, dryRun ? "Probelauf: nichts wird angelegt, geschrieben oder ausgeführt. Der Lauf endet vor dem "
                                   "ersten Schritt:\n" + missing
                                 : missing);
    // Nothing at all may be in the work directory, so a directory for new-project would fail too.
    EXPECT_TRUE(fs::is_empty(scratch.work));
    EXPECT_TRUE(recordedCommands(scratch).empty());
  }
  // A manager that answers its version question with none counts as missing too.
  emptyWork(scratch);
  // Here the program exists and answers, but "oops" is not a version.
  RunResult result = run(with(kindA, {"--pm", "bun"}), {"STANDIN_BUN_VERSION=oops"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "Fehler: der Paketmanager bun antwortet auf „bun --version“ mit keiner Version; zu haben mit „npm install -g "
            "bun“. Es wurde nichts erstellt.\n");
  // The question for the version is on record, and nothing after it.
  EXPECT_EQ(recordedCommands(scratch), Lines{"bun --version"});
}

// A dry run prints commands and files without carrying them out. The question for the version is
// the exception: it is really asked, and is the single command on record.
TEST_F(PackageManager, TheDryRunShowsTheManagersCommands) {
  RunResult result = run(with(kindBVite, {"--pm", "pnpm", "--dry-run"}));
  EXPECT_EQ(result.exitStatus, 0);
  // Each text starts with its indentation and ends with the line break, so additional arguments at
  // the end of a command would be noticed.
  for (const char* line : {"    Befehl in .: pnpm dlx create-vite@latest frontend --template react-ts --no-interactive\n",
                           "    Befehl in frontend: pnpm add --save-dev vite-plugin-pwa @vite-pwa/assets-generator\n",
                           "    Befehl in backend: pnpm add fastify dotenv\n",
                           "    Datei neu: backend/package.json\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  EXPECT_EQ(recordedCommands(scratch), Lines{"pnpm --version"});
  EXPECT_TRUE(fs::is_empty(scratch.work));
}

// One run with --no-install, filled by position like ManagerCase.
struct NoInstallCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Compared as recorded, without byLane, so the order across the two lanes counts.
  Lines commands;
  // Left empty for kind c, which skips the check of the success line.
  std::string success;
  // Only the beginning of the next steps; further lines may follow.
  Lines firstNextSteps;
};

// Without an install, the versions come from npm view, one question per package whatever the
// manager, and are written to package.json as ranges. Each row checks the questions, the success
// line and the first steps; rows with a backend then have their package.json read.
TEST_F(PackageManager, NoInstallDeclaresEveryDependencyAndTheNextStepsBeginWithTheInstall) {
  // The registry asked for each package of the space-separated list, in order.
  auto views = [](const std::string& packages) {
    // Splits at white space: "react@18 react-dom@18" becomes "npm view react@18 version --json"
    // and then the same for react-dom@18.
    Lines lines;
    std::istringstream words(packages);
    for (std::string wanted; words >> wanted;) lines.push_back("npm view " + wanted + " version --json");
    return lines;
  };
  // Changes its own copy of the first list, so backend and mediumBackend can be used in several
  // rows.
  auto join = [](Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // kind a's backend compresses what it serves; kind b's has no static site
  const Lines backend = views(expressPackages + " " + expressDevPackages);
  const Lines mediumBackend = views(mediumExpressPackages + " " + mediumExpressDevPackages);
  // The rows with a backend all use express, because the checks at the end of the loop look for it
  // among the dependencies. Only the npm rows expect npm init; with the other managers
  // backend/package.json must appear without it.
  const std::vector<NoInstallCase> cases = {
      {"a with npm",
       with(kindA, {"--no-install"}),
       {},
       join({"npm init -y (in backend)"}, backend),
       "Kleines Webprojekt initialisiert, ohne die Abhängigkeiten zu installieren.",
       {"  Abhängigkeiten installieren: cd backend && npm install"}},
      {"a with pnpm",
       with(kindA, {"--no-install", "--pm", "pnpm"}),
       {},
       join({"pnpm --version"}, backend),
       "Kleines Webprojekt initialisiert, ohne die Abhängigkeiten zu installieren.",
       {"  Abhängigkeiten installieren: cd backend && pnpm install"}},
      {"b with Vite and yarn 4",
       with(kindBCra, {"--frontend", "vite", "--no-install", "--pm", "yarn"}),
       {"STANDIN_YARN_VERSION=4.5.1"},
       join({"yarn --version", "yarn dlx create-vite@latest frontend --template react-ts --no-interactive"},
            join(views("vite-plugin-pwa @vite-pwa/assets-generator"), mediumBackend)),
       "Mittleres Projekt initialisiert, ohne die Abhängigkeiten zu installieren.",
       {"  Backend installieren:  cd backend && yarn install", "  Frontend installieren: cd frontend && yarn install"}},
      {"b with create-react-app and npm: it installs, as it cannot do otherwise",
       with(kindBCra, {"--no-install"}),
       {},
       join({craLine, "rm -rf ./frontend/.git"},
            join(views("react@18 react-dom@18 http-proxy-middleware@3"), join({"npm init -y (in backend)"}, mediumBackend))),
       "Mittleres Projekt initialisiert; installiert hat nur create-react-app, das nicht ohne Installation läuft "
       "(frontend/node_modules).",
       {"  Backend installieren:  cd backend && npm install", "  Frontend installieren: cd frontend && npm install"}},
      {"b with create-react-app and bun: its install goes",
       with(kindBCra, {"--no-install", "--pm", "bun"}),
       {},
       join({"bun --version", craLine, "rm -rf ./frontend/.git",
             "rm -rf ./frontend/node_modules ./frontend/package-lock.json"},
            join(views("react@18 react-dom@18 http-proxy-middleware@3"), mediumBackend)),
       "Mittleres Projekt initialisiert, ohne die Abhängigkeiten zu installieren (was create-react-app mit npm "
       "installiert hatte, ist wieder entfernt).",
       {"  Backend installieren:  cd backend && bun install", "  Frontend installieren: cd frontend && bun install"}},
      {"c with yarn 1",
       with(kindC, {"--no-install", "--pm", "yarn"}),
       {},
       {"yarn --version", "npx " + rnLine + " --pm yarn --skip-install"},
       "",
       {"  App installieren: cd MyReactNativeApp && yarn install"}},
      {"c with pnpm: no install after the CLI either",
       with(kindC, {"--no-install", "--pm", "pnpm"}),
       {},
       {"pnpm --version", "pnpm dlx " + rnLine + " --skip-install"},
       "",
       {"  App installieren: cd MyReactNativeApp && pnpm install"}},
  };
  for (const NoInstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    emptyWork(scratch);
    // Kind b's lanes in the plan's order: the registry's answers are asked
    // from both lanes, which side by side may come in any order.
    std::vector<std::string> env = c.env;
    env.push_back("GERUEST_LANES=in-order");
    RunResult result = run(c.args, env);
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(recordedCommands(scratch), c.commands);
    if (!c.success.empty()) {
      // The success line must stand alone and have the heading directly below it, which leaves no
      // room for a note in between.
      EXPECT_NE(result.out.find("\n" + c.success + "\nNächste Schritte:\n"), std::string::npos) << result.out;
    }
    Lines next = nextSteps(result.out);
    // An ASSERT, because the slice on the next line would run past the end of a shorter list.
    ASSERT_GE(next.size(), c.firstNextSteps.size());
    EXPECT_EQ(Lines(next.begin(), next.begin() + static_cast<long>(c.firstNextSteps.size())), c.firstNextSteps);
    // Kind c has no backend, and therefore no package.json of the kind read below.
    if (!entryExists("backend")) continue;
    // The ranges an install would write, each in its own list.
    const nlohmann::json package = nlohmann::json::parse(file("backend/package.json"));
    EXPECT_EQ(package["dependencies"]["express"], "^1.2.3");
    EXPECT_EQ(package["devDependencies"]["typescript"], "^1.2.3");
    EXPECT_EQ(package["devDependencies"]["@types/node"], "^1.2.3");
    // The development tools must not be listed a second time among the packages needed at run
    // time.
    EXPECT_FALSE(package["dependencies"].contains("typescript"));
    EXPECT_EQ(package["scripts"]["dev"], "nodemon --watch src --ext ts,json --exec ts-node src/index.ts");
    // This file tells the Vite project from the one made by create-react-app.
    if (entryExists("frontend/vite.config.ts")) {
      const nlohmann::json frontend = nlohmann::json::parse(file("frontend/package.json"));
      EXPECT_EQ(frontend["devDependencies"]["vite-plugin-pwa"], "^1.2.3");
      EXPECT_EQ(frontend["scripts"]["dev"], "vite");  // create-vite's own, kept
    }
  }
}

// One failed question must not cost the rest: ts-node is reported and left out, while nodemon,
// from the same list, is still declared. The run nevertheless ends with status 1.
TEST_F(PackageManager, NoInstallReportsAPackageTheRegistryDoesNotKnowAndDeclaresTheOthers) {
  RunResult result = run(with(kindA, {"--no-install"}), {"STANDIN_FAIL_MATCH=npm view ts-node *"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find("Fehler: die Registry nennt keine Version von ts-node (npm view ts-node version --json); es "
                            "wird nicht eingetragen.\n"),
            std::string::npos)
      << result.out;
  // The failed question counts as exactly one failed command in the summary.
  EXPECT_NE(result.out.find("Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen.\n"), std::string::npos);
  const nlohmann::json package = nlohmann::json::parse(file("backend/package.json"));
  EXPECT_FALSE(package["devDependencies"].contains("ts-node"));
  EXPECT_EQ(package["devDependencies"]["nodemon"], "^1.2.3");
}

// An unknown manager is refused with a status of its own, 64 instead of the 1 of a failed run, and
// the message goes to the error stream.
TEST_F(PackageManager, TheOptionTakesTheFourManagersOnly) {
  RunResult result = run({"--pm", "deno", "-k", "a"});
  EXPECT_EQ(result.exitStatus, 64);
  EXPECT_EQ(result.err, "geruest: ungültiger Wert „deno“ für --pm; erlaubt: npm, pnpm, yarn, bun\nMehr dazu: geruest --help\n");
}

}  // namespace
