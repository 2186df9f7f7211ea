// Progress at a terminal: a step line before each command, the run's time
// on the success line, colour where the terminal shows it; none of it in a
// pipe. Run as the real binary on a pseudo-terminal with the stand-ins.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "harness.h"
#include "terminal.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Runs the tool on a pseudo-terminal and, for comparison, through a pipe, and checks what the
// terminal shows in addition. stepLines picks out the step lines and withoutProgress removes them
// along with the time, so that the rest can be compared with the piped output. Both rely on the
// same two patterns, which must follow any change to the format. Every test gets its own scratch
// directory, and the loops empty its work directory before each run.
class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = makeScratch();
    // --git needs an identity; HOME is the scratch root
    writeFile(scratch.root / ".gitconfig", gitIdentity);
  }
  // The framework calls this even when an ASSERT has ended the test early, so no scratch directory
  // stays behind.
  void TearDown() override { removeScratch(scratch); }
  Scratch scratch;
};

// Expects the bracket at the very start of the line, so a coloured step line, which begins with an
// escape sequence, does not match.
const std::regex stepPattern(R"(^\[\d+/\d+\] .*)");
// Takes in the blank before "Dauer", so that cutting it out leaves the line exactly as a pipe
// shows it. It accepts " Dauer: 0,4 s" with a decimal comma as well as " Dauer: 2 min 5 s".
const std::regex timePattern(R"( Dauer: (\d+,\d s|\d+ min \d+ s)$)");

// Keeps the order of the output, so comparing the result also checks the order of the steps.
Lines stepLines(const std::string& out) {
  Lines steps;
  for (const std::string& line : linesOf(out)) {
    if (std::regex_match(line, stepPattern)) steps.push_back(line);
  }
  return steps;
}

// The output as a pipe gets it: no step lines, no time.
std::string withoutProgress(const std::string& out) {
  // Drops step lines entirely, but only cuts the time from the end of other lines; a line without
  // a time passes through unchanged.
  std::string text;
  for (const std::string& line : linesOf(out)) {
    if (std::regex_match(line, stepPattern)) continue;
    text += std::regex_replace(line, timePattern, "") + "\n";
  }
  return text;
}

RunOptions withArgs(Lines args, Lines env = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  return options;
}

// Each case runs twice with the same arguments, first at the terminal and then into a pipe. The
// first run must show the numbered steps, and without them it must equal the second.
TEST_F(Progress, EachCommandHasItsStepLineAtATerminalAndThePipeStaysAsItWas) {
  struct Case {
    std::string what;
    Lines args;
    Lines steps;
    std::string successLine;  // empty: the kind has none
    // Has a default, so only the one row that needs it names it.
    bool userRepository = false;  // frontend/.git is there before the run
  };
  const std::string proxyInstall = "npm install --prefix frontend --save-dev http-proxy-middleware@3";
  const Case cases[] = {
      {"a, express",
       {"-y", "-k", "a", "--name", "shop", "-s", "express"},
       {"[1/3] Backend: npm init -y", "[2/3] Backend: " + expressInstall, "[3/3] Backend: " + expressDevTools},
       "Kleines Webprojekt erfolgreich initialisiert."},
      {"a, fastify",
       {"-y", "-k", "a", "--name", "shop", "-s", "fastify"},
       {"[1/4] Backend: npm init -y", "[2/4] Backend: " + fastifyInstall,
        "[3/4] Backend: npm install --prefix backend @fastify/static @fastify/compress", "[4/4] Backend: " + fastifyDevTools},
       "Kleines Webprojekt erfolgreich initialisiert."},
      {"a, express, --git",
       {"-y", "-k", "a", "--name", "shop", "-s", "express", "--git"},
       {"[1/6] Backend: npm init -y", "[2/6] Backend: " + expressInstall, "[3/6] Backend: " + expressDevTools,
        "[4/6] Git: git init -q", "[5/6] Git: git add -A", "[6/6] Git: git commit -q -m 'Projektgerüst von geruest'"},
       "Kleines Webprojekt erfolgreich initialisiert."},
      {"b, create-react-app",
       {"-y", "-k", "b", "--name", "shop", "-s", "express"},
       {"[1/7] Frontend: npx --legacy-peer-deps create-react-app frontend --template cra-template-pwa-typescript",
        "[2/7] Frontend: rm -rf ./frontend/.git", "[3/7] Frontend: npm install --prefix frontend react@18 react-dom@18",
        "[4/7] Frontend: " + proxyInstall, "[5/7] Backend: npm init -y", "[6/7] Backend: " + mediumExpressInstall,
        "[7/7] Backend: " + mediumExpressDevTools},
       "Mittleres Projekt erfolgreich initialisiert."},
      {"b, create-react-app, the user's frontend/.git stays: its step keeps its number",
       {"-y", "-k", "b", "--name", "shop", "-s", "express"},
       {"[1/7] Frontend: npx --legacy-peer-deps create-react-app frontend --template cra-template-pwa-typescript",
        "[3/7] Frontend: npm install --prefix frontend react@18 react-dom@18", "[4/7] Frontend: " + proxyInstall,
        "[5/7] Backend: npm init -y", "[6/7] Backend: " + mediumExpressInstall, "[7/7] Backend: " + mediumExpressDevTools},
       "Mittleres Projekt erfolgreich initialisiert.", true},
      {"b, vite",
       {"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", "vite"},
       {"[1/5] Frontend: npx create-vite@latest frontend --template react-ts --no-interactive",
        "[2/5] Frontend: npm install --prefix frontend --save-dev vite-plugin-pwa @vite-pwa/assets-generator",
        "[3/5] Backend: npm init -y", "[4/5] Backend: " + mediumExpressInstall, "[5/5] Backend: " + mediumExpressDevTools},
       "Mittleres Projekt erfolgreich initialisiert."},
      {"c",
       {"-y", "-k", "c", "--name", "shop"},
       {"[1/1] React Native: " + reactNativeLine},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    // Has to come after emptyWork, and is repeated before the piped run so that both start from
    // the same state.
    if (c.userRepository) fs::create_directories(scratch.work / "frontend/.git");
    // No TERM is passed, so the output has no colour and the patterns match the plain text.
    RunResult terminal = runOnTerminal(scratch, "", withArgs(c.args));
    // Taken out of both outputs, so a port warning that appears in only one of the two runs does
    // not spoil the comparison.
    terminal.out = withoutDefaultPortWarnings(terminal.out);
    EXPECT_EQ(terminal.exitStatus, 0) << terminal.out;
    EXPECT_EQ(stepLines(terminal.out), c.steps) << terminal.out;
    // Each step line stands right before what its command printed.
    for (const std::string& step : c.steps) {
      std::string command = step.substr(step.find(": ") + 2);
      if (command.starts_with("git ")) continue;  // the real git, quiet
      EXPECT_NE(terminal.out.find(step + "\nstandin: " + command + "\n"), std::string::npos) << step;
    }
    if (c.successLine.empty()) {
      EXPECT_EQ(terminal.out.find("Dauer"), std::string::npos) << terminal.out;
    } else {
      const Lines lines = linesOf(terminal.out);
      const bool timed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // Both conditions must hold for the same line: it begins with the success text, and a
        // complete time ends it.
        return line.starts_with(c.successLine + " Dauer: ") && std::regex_search(line, timePattern);
      });
      EXPECT_TRUE(timed) << terminal.out;
    }

    emptyWork(scratch);
    if (c.userRepository) fs::create_directories(scratch.work / "frontend/.git");
    // TERM is set here on purpose: a terminal type that would allow colour must change nothing in
    // a pipe.
    RunResult piped = runGeruest(scratch, "", withArgs(c.args, {"TERM=xterm-256color"}));
    EXPECT_EQ(piped.exitStatus, 0) << piped.out;
    EXPECT_EQ(withoutDefaultPortWarnings(piped.out), withoutProgress(terminal.out));
    EXPECT_TRUE(stepLines(piped.out).empty()) << piped.out;
  }
}

// Colour needs both a capable terminal type and no NO_COLOR. The rows show that an empty NO_COLOR
// counts as unset, and that a dumb or missing TERM turns colour off while the step lines stay.
TEST_F(Progress, ColourOnlyWhereTheTerminalShowsItAndNoColorIsUnset) {
  struct Case {
    Lines env;
    bool colour;
  };
  const Case cases[] = {
      {{"TERM=xterm-256color"}, true},
      {{"TERM=xterm", "NO_COLOR="}, true},
      {{"TERM=xterm", "NO_COLOR=1"}, false},
      {{"TERM=dumb"}, false},
      {{}, false},  // TERM unset
  };
  for (const Case& c : cases) {
    // back() must not be called on an empty list, hence the separate text for the row without
    // variables.
    SCOPED_TRACE(c.env.empty() ? "TERM unset" : c.env.back());
    emptyWork(scratch);
    RunResult run =
        runOnTerminal(scratch, "", withArgs({"-y", "-k", "a", "--name", "shop", "-s", "express"}, c.env));
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    if (c.colour) {
      // The number is bold cyan and the lane bold, each reset at once, so the command itself stays
      // in the normal colour.
      EXPECT_NE(run.out.find("\x1b[1;36m[1/3]\x1b[0m \x1b[1mBackend:\x1b[0m npm init -y\n"), std::string::npos) << run.out;
      // The reset comes before the time, which is therefore not green.
      EXPECT_NE(run.out.find("\x1b[1;32mKleines Webprojekt erfolgreich initialisiert.\x1b[0m Dauer: "), std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("[1/3] Backend: npm init -y\n"), std::string::npos) << run.out;
    }
  }
}

// While the two lanes of kind b run, a terminal that takes cursor movements
// shows one status line per lane in its last rows, out of the scrolling
// region, and gives the rows back at the end; the usual step lines stay.
TEST_F(Progress, TheLiveViewShowsOneLinePerLaneWhileTheLanesRunAndLeavesTheStepLines) {
  struct Case {
    std::string what;
    Lines env;
    // 0 stands for a terminal that tells no size; the view must then stay off although TERM would
    // allow it.
    unsigned short rows;
    bool view;
  };
  // The frontend's install waits for the backend's last file: the backend's
  // lane is done while the frontend's still runs.
  const std::string backendDone = (scratch.work / "backend/test/index.test.ts").string();
  // Holds the frontend's install until that file exists. Without the wait, the moment with one
  // lane finished and the other running might never be drawn.
  const Lines waits = {"STANDIN_WAIT_FILE=" + backendDone, "STANDIN_WAIT_MATCH=npm install --prefix frontend*"};
  const Case cases[] = {
      {"xterm", {"TERM=xterm", "NO_COLOR=1"}, 24, true},
      {"dumb", {"TERM=dumb"}, 24, false},
      {"no size told", {"TERM=xterm", "NO_COLOR=1"}, 0, false},
  };
  const Lines steps = {
      "[1/5] Frontend: npx create-vite@latest frontend --template react-ts --no-interactive",
      "[2/5] Frontend: npm install --prefix frontend --save-dev vite-plugin-pwa @vite-pwa/assets-generator",
      "[3/5] Backend: npm init -y", "[4/5] Backend: " + mediumExpressInstall, "[5/5] Backend: " + mediumExpressDevTools};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    Lines env = c.env;
    env.insert(env.end(), waits.begin(), waits.end());
    TerminalSetup setup;
    setup.echo = false;
    setup.rows = c.rows;
    // 120 columns leave room for the frontend's status line, 106 characters with a time such as
    // 0,4 s, which is expected uncut below.
    setup.columns = c.rows > 0 ? 120 : 0;
    Terminal terminal = startInTerminal(
        scratch, withArgs({"-y", "-k", "b", "--name", "shop", "-s", "express", "--frontend", "vite"}, env), setup);
    RunResult run = finishInTerminal(terminal);
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    // A frame runs from saving the cursor (ESC 7) to restoring it (ESC 8). [^] also matches line
    // breaks, and the lazy *? stops at the first end. The literals are split because \x1b7 would
    // be read as one longer hexadecimal escape.
    const std::regex frame("\x1b" "7[^]*?\x1b" "8");
    if (!c.view) {
      EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    } else {
      // Two line breaks and two rows up make space for the two lanes; the scrolling region then
      // ends at row 22, which is 24 minus 2.
      EXPECT_NE(run.out.find("\n\n\x1b[2A\x1b" "7\x1b[1;22r\x1b" "8"), std::string::npos) << run.out;
      // At the end, rows 23 and 24 are cleared and the scrolling region is the whole screen again.
      EXPECT_NE(run.out.find("\x1b" "7\x1b[23;1H\x1b[J\x1b[r\x1b" "8"), std::string::npos) << run.out;
      // A single frame with the frontend still running in row 23 and the backend finished in row
      // 24, the state that the wait brings about.
      const std::regex running(R"(\x1b\[23;1H\x1b\[2K\[2/5\] Frontend: npm install --prefix frontend --save-dev )"
                               R"(vite-plugin-pwa @vite-pwa/assets-generator  \d+,\d s\x1b\[24;1H\x1b\[2KBackend: )"
                               R"(fertig \(\d+,\d s\))");
      EXPECT_TRUE(std::regex_search(run.out, running)) << run.out;
      // The two blanks and the time tell this status line from the ordinary step line, which ends
      // after the command.
      EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\[3/5\] Backend: npm init -y  \d+,\d s)"))) << run.out;
    }
    // Without the view's frames, what stays is what a terminal without it shows.
    std::string left = std::regex_replace(run.out, frame, "");
    // The sequence that made the space stands outside the frames, so it has to be removed
    // separately.
    left = std::regex_replace(left, std::regex("\n\n\x1b\\[2A"), "");
    EXPECT_EQ(stepLines(left), steps) << left;
    // No escape character may remain: all cursor movement belongs to the view.
    EXPECT_EQ(left.find('\x1b'), std::string::npos) << left;
  }
}

}  // namespace
