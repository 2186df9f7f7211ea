#include "progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressDisplay, StepsAtATerminalColourOnlyWhereItShowsAndIsWanted) {
  struct Case {
    bool terminal;
    const char* term;
    const char* noColor;
    bool steps;
    bool colour;
    bool live = false;  // the live view: cursor movements, with or without colour
  };
  const Case cases[] = {
      {true, "xterm-256color", nullptr, true, true, true},
      {true, "xterm", "", true, true, true},       // an empty NO_COLOR asks for nothing
      {true, "xterm", "1", true, false, true},
      {true, "dumb", nullptr, true, false},
      {true, "", nullptr, true, false},
      {true, nullptr, nullptr, true, false},
      {false, "xterm", nullptr, false, false},  // a pipe: neither
  };
  for (const Case& c : cases) {
    ProgressDisplay display = progressDisplayFor(c.terminal, c.term, c.noColor);
    EXPECT_EQ(display.steps, c.steps) << c.terminal << " " << (c.term ? c.term : "(unset)");
    EXPECT_EQ(display.live, c.live) << c.terminal << " " << (c.term ? c.term : "(unset)");
    EXPECT_EQ(display.colour, c.colour) << c.terminal << " " << (c.term ? c.term : "(unset)") << " "
                                        << (c.noColor ? c.noColor : "(unset)");
  }
}

TEST(ProgressDisplay, StepLineAndSuccessLineWithAndWithoutColour) {
  const ProgressDisplay plain{true, false};
  const ProgressDisplay coloured{true, true};
  EXPECT_EQ(stepLine(plain, 2, 6, "Backend", "npm init -y"), "[2/6] Backend: npm init -y");
  EXPECT_EQ(stepLine(plain, 1, 1, "", "npm init -y"), "[1/1] npm init -y");
  EXPECT_EQ(stepLine(coloured, 2, 6, "Backend", "npm init -y"),
            "\x1b[1;36m[2/6]\x1b[0m \x1b[1mBackend:\x1b[0m npm init -y");
  EXPECT_EQ(successLineWithTime(plain, "Fertig.", std::chrono::milliseconds(4260)), "Fertig. Dauer: 4,3 s");
  EXPECT_EQ(successLineWithTime(coloured, "Fertig.", std::chrono::milliseconds(4260)),
            "\x1b[1;32mFertig.\x1b[0m Dauer: 4,3 s");
}

TEST(DurationText, TenthsOfASecondUpToAMinuteThenMinutesAndSeconds) {
  struct Case {
    long long milliseconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0,0 s"},      {49, "0,0 s"},        {50, "0,1 s"},       {4260, "4,3 s"},
      {59'949, "59,9 s"}, {59'950, "1 min 0 s"}, {83'400, "1 min 23 s"}, {3'725'000, "62 min 5 s"},
      {-5, "0,0 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(durationText(std::chrono::milliseconds(c.milliseconds)), c.expected);
}

TEST(LiveView, FramesAreOneWriteToTheRowsBelowTheScrollingRegionCutToTheWidth) {
  const LiveView view{10, 12, 2};
  EXPECT_EQ(liveViewStart(view), "\n\n\x1b[2A\x1b" "7\x1b[1;8r\x1b" "8");
  // Cut by characters, not bytes: one column is left free for the cursor.
  EXPECT_EQ(liveViewFrame(view, {"[1/5] Frontend: npm install", "Größe über alles"}),
            "\x1b" "7\x1b[9;1H\x1b[2K[1/5] Fron…\x1b[10;1H\x1b[2KGröße über…\x1b" "8");
  EXPECT_EQ(liveViewFrame(view, {"short"}), "\x1b" "7\x1b[9;1H\x1b[2Kshort\x1b[10;1H\x1b[2K\x1b" "8");
  EXPECT_EQ(liveViewEnd(view), "\x1b" "7\x1b[9;1H\x1b[J\x1b[r\x1b" "8");
  // No view: nothing is written.
  EXPECT_EQ(liveViewStart(LiveView{}) + liveViewFrame(LiveView{}, {"x"}) + liveViewEnd(LiveView{}), "");
  EXPECT_EQ(liveStatusLine(3, 5, "Backend", "npm init -y", std::chrono::milliseconds(2140)),
            "[3/5] Backend: npm init -y  2,1 s");
}

}  // namespace
