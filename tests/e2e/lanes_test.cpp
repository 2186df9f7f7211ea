// Kind b's two lanes: the frontend's and the backend's steps side by side,
// each in its own order, with the backend's output kept back as one block.

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "harness.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string viteGenerator = "npx create-vite@latest frontend --template react-ts --no-interactive";
const std::string craGenerator =
    "npx --legacy-peer-deps create-react-app frontend --template cra-template-pwa-typescript";
const std::string inOrder = "GERUEST_LANES=in-order";

class Lanes : public InScratch {
 protected:
  RunResult run(const std::string& frontend, std::vector<std::string> env, const Lines& extra = {}) {
    RunOptions options;
    options.env = std::move(env);
    options.args = {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", frontend};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    return runGeruest(scratch, "", options);
  }
};

// The generator waits for a file that only the backend's first command
// makes: the run gets past it only when both run at the same time.
TEST_F(Lanes, TheBackendRunsWhileTheGeneratorDoesAndEachLaneKeepsItsOrder) {
  for (const std::string frontend : {"vite", "cra"}) {
    SCOPED_TRACE(frontend);
    emptyWork(scratch);
    const std::string generator = frontend == "vite" ? viteGenerator : craGenerator;
    RunResult result = run(frontend, {"STANDIN_WAIT_FILE=" + (scratch.root / "backend-started").string(),
                                      "STANDIN_WAIT_MATCH=" + generator, "STANDIN_TOUCH_MATCH=npm init*"});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.out.find("waited in vain"), std::string::npos) << result.out;
    const std::vector<std::string> recorded = recordedCommands(scratch);
    std::vector<std::string> frontendLane = {generator};
    if (frontend == "vite") {
      frontendLane.push_back("npm install --prefix frontend --save-dev vite-plugin-pwa @vite-pwa/assets-generator");
    } else {
      frontendLane.insert(frontendLane.end(),
                          {"rm -rf ./frontend/.git", "npm install --prefix frontend react@18 react-dom@18",
                           "npm install --prefix frontend --save-dev http-proxy-middleware@3"});
    }
    std::vector<std::string> planned = frontendLane;
    planned.insert(planned.end(), {"npm init -y (in backend)", mediumExpressInstall, mediumExpressDevTools});
    EXPECT_EQ(byLane(recorded), planned);
    // The backend started before the generator ended: its first command is
    // recorded before the frontend's second.
    const auto at = [&](const std::string& command) { return std::find(recorded.begin(), recorded.end(), command); };
    EXPECT_LT(at("npm init -y (in backend)"), at(frontendLane[1]));
    EXPECT_TRUE(fs::is_regular_file(scratch.work / "Dockerfile"));
  }
}

// Piped, a run with lanes prints what the same run with its lanes one after
// the other prints, but for where the backend's block stands; it stands
// whole. Both leave the same project and run the same commands.
TEST_F(Lanes, PipedOutputIsThatOfTheLanesInOrderButForWhereTheBackendsBlockStands) {
  struct Case {
    std::string what;
    std::string frontend;
    std::vector<std::string> env;
    std::vector<std::string> sideBySideWaits;  // only for the run with lanes: in order nothing may wait for the backend
    int exitStatus;
  };
  const std::string wait = "STANDIN_WAIT_FILE=" + (scratch.root / "backend-done").string();
  const Case cases[] = {
      {"vite", "vite", {}, {}, 0},
      {"create-react-app", "cra", {}, {}, 0},
      {"a backend command fails while the generator runs",
       "vite",
       {wait, "STANDIN_TOUCH_MATCH=npm install --prefix backend --save-dev*",
        "STANDIN_FAIL_MATCH=npm install --prefix backend express*"},
       {"STANDIN_WAIT_MATCH=" + viteGenerator},
       1},
      {"the generator fails", "cra", {"STANDIN_FAIL_MATCH=" + craGenerator}, {}, 1},
      {"a frontend install fails", "cra", {"STANDIN_FAIL_MATCH=npm install --prefix frontend*"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    fs::remove(scratch.root / "backend-done");
    std::vector<std::string> env = c.env;
    env.push_back(inOrder);
    RunResult sequential = run(c.frontend, env);
    const std::vector<std::string> sequentialCommands = recordedCommands(scratch);
    const std::map<std::string, std::string> sequentialTree = snapshot(scratch.work);
    EXPECT_EQ(sequential.exitStatus, c.exitStatus) << sequential.out;

    emptyWork(scratch);
    fs::remove(scratch.root / "backend-done");
    env = c.env;
    env.insert(env.end(), c.sideBySideWaits.begin(), c.sideBySideWaits.end());
    RunResult lanes = run(c.frontend, env);
    EXPECT_EQ(lanes.exitStatus, c.exitStatus) << lanes.out;
    EXPECT_EQ(lanes.err, sequential.err);
    EXPECT_EQ(byLane(recordedCommands(scratch)), sequentialCommands);
    EXPECT_EQ(snapshot(scratch.work), sequentialTree);

    // The backend's block: in order, from its first command to the end of
    // its lane's lines.
    const std::size_t from = sequential.out.find("standin: npm init -y\n");
    ASSERT_NE(from, std::string::npos) << sequential.out;
    const std::size_t to = sequential.out.find("standin: " + mediumExpressDevTools + "\n", from);
    ASSERT_NE(to, std::string::npos) << sequential.out;
    const std::size_t end = to + ("standin: " + mediumExpressDevTools + "\n").size();
    const std::string block = sequential.out.substr(from, end - from);
    std::string rest = sequential.out;
    rest.erase(from, end - from);
    EXPECT_TRUE(blockAndRest(lanes.out, block, rest));
    // Without a failure in it, it stands where the plan's order puts it.
    if (c.exitStatus == 0) {
      EXPECT_EQ(lanes.out, sequential.out);
    }
  }
}

// --no-install asks the registry from within the lanes: what the backend's
// questions bring stands in its block, and a stop while one is asked is
// said once.
TEST_F(Lanes, TheBackendsRegistryQuestionsKeepToItsBlock) {
  const std::string unknown = "Fehler: die Registry nennt keine Version von express (npm view express version --json); "
                              "es wird nicht eingetragen.\n";
  const std::string failing = "STANDIN_FAIL_MATCH=npm view express *";
  RunResult sequential = run("vite", {failing, inOrder}, {"--no-install"});
  EXPECT_EQ(sequential.exitStatus, 1) << sequential.out;
  const std::size_t from = sequential.out.find("standin: npm init -y\n");
  ASSERT_NE(from, std::string::npos) << sequential.out;
  const std::size_t to = sequential.out.find(unknown, from);
  ASSERT_NE(to, std::string::npos) << sequential.out;
  const std::string block = sequential.out.substr(from, to + unknown.size() - from);
  std::string rest = sequential.out;
  rest.erase(from, block.size());

  emptyWork(scratch);
  RunResult lanes = run("vite", {failing}, {"--no-install"});
  EXPECT_EQ(lanes.exitStatus, 1) << lanes.out;
  EXPECT_TRUE(blockAndRest(lanes.out, block, rest));

  emptyWork(scratch);
  const fs::path marker = scratch.root / "marker";
  RunOptions options;
  options.env = {"STANDIN_MARKER=" + marker.string(), "STANDIN_HOLD_MATCH=npm view express *",
                 "STANDIN_RELEASE=" + (scratch.root / "never").string()};
  options.args = {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", "vite", "--no-install"};
  Started started = startGeruest(scratch, "", options);
  waitForText(marker, "held npm view express");
  ::kill(started.pid, SIGTERM);
  RunResult stopped = finishGeruest(started);
  EXPECT_EQ(stopped.signal, SIGTERM);
  EXPECT_TRUE(stopped.out.ends_with("standin: npm init -y\n" + interruptedLine("SIGTERM"))) << stopped.out;
  EXPECT_EQ(stopped.out.find(interruptedLine("SIGTERM")), stopped.out.rfind(interruptedLine("SIGTERM"))) << stopped.out;
}

// A stop signal while both lanes' commands run reaches both, and what each
// of them started; the run ends by it, once.
TEST_F(Lanes, AStopSignalEndsBothLanesCommandsAndWhatTheyStarted) {
 for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
  SCOPED_TRACE(name);
  emptyWork(scratch);
  const fs::path marker = scratch.root / "marker";
  fs::remove(marker);
  RunOptions options;
  // Matches the generator ("npx --...") and the backend's "npm init".
  options.env = {"STANDIN_MARKER=" + marker.string(), "STANDIN_SLEEP_MATCH=np[mx] [-i][-n]*",
                 "STANDIN_SLEEP_SECONDS=30"};
  Started started = startGeruest(scratch, "b\nshop\nexpress\n\n\n\n", options);
  std::vector<Sleeper> sleepers;
  for (int tries = 0; tries < 400 && sleepers.size() < 2; ++tries) {
    sleepers.clear();
    for (const std::string& line : linesOf(waitForText(marker, "started "))) {
      if (line.starts_with("started ")) sleepers.push_back(sleeperIn(line));
    }
    if (sleepers.size() < 2) ::usleep(50'000);
  }
  ASSERT_EQ(sleepers.size(), 2u) << readFile(marker);
  ::kill(started.pid, signal);
  RunResult result = finishGeruest(started);
  EXPECT_EQ(result.signal, signal);
  EXPECT_EQ(timesGot(readFile(marker), name), 2u) << readFile(marker);
  for (const Sleeper& sleeper : sleepers) {
    EXPECT_EQ(sleeper.parent, started.pid);
    EXPECT_TRUE(processEnds(sleeper.standin, 0)) << "a stand-in was not waited for";
    EXPECT_TRUE(processEnds(sleeper.grandchild, 10)) << "a stand-in's own child was left running";
  }
  // Nothing after the two: the backend's block, then the one line.
  EXPECT_TRUE(result.out.ends_with("standin: npm init -y\n" + interruptedLine(name))) << result.out;
  EXPECT_EQ(recordedCommands(scratch).size(), 2u);
  EXPECT_FALSE(fs::exists(scratch.work / "Dockerfile"));
 }
}

}  // namespace
