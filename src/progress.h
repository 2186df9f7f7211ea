#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// What a run shows of its progress. At a terminal each command gets a step
// line ("[2/6] Backend: npm install …") and the success line the run's
// time; in a pipe the output stays as a script has always read it.
struct ProgressDisplay {
  bool steps = false;   // standard output is a terminal
  bool colour = false;  // and that terminal shows colours, and the user wants them
  bool live = false;    // and it takes cursor movements (a TERM other than "dumb"): the live view
};

// Looks at standard output and the environment (TERM, NO_COLOR).
ProgressDisplay progressDisplay();

// The decision itself: colour needs a terminal, a TERM other than "dumb",
// and no NO_COLOR (https://no-color.org: any value but the empty one).
ProgressDisplay progressDisplayFor(bool outputIsTerminal, const char* term, const char* noColor);

// "[2/6] Backend: npm init -y"
std::string stepLine(const ProgressDisplay& display, int number, int count, std::string_view label,
                     std::string_view commandLine);

// "Kleines Webprojekt erfolgreich initialisiert. Dauer: 42,3 s"
std::string successLineWithTime(const ProgressDisplay& display, std::string_view successLine,
                                std::chrono::milliseconds elapsed);

// "0,4 s", "42,3 s", "1 min 5 s"
std::string durationText(std::chrono::milliseconds elapsed);

// --- the live view -----------------------------------------------------
// While lanes run side by side at a terminal, its last rows show one status
// line per lane ("[2/5] Frontend: npm install … 3,1 s"), redrawn in place.
// The rows are kept out of the terminal's scrolling region, so that what
// the commands print to the terminal meanwhile scrolls above them and is
// never drawn over; each redraw is one write (no flicker, and no other
// program's output in the middle of it).
struct LiveView {
  int rows = 0;     // the terminal's
  int columns = 0;
  int lines = 0;    // kept for the view; 0: no view
};

// A view of `lines` rows where the display has one and the terminal on
// standard output tells its size and has room for it; otherwise lines 0.
LiveView liveViewFor(const ProgressDisplay& display, int lines);

// The texts written to the terminal: the start (room made below the cursor
// and the rows taken out of the scrolling region), one frame of the lines
// (each cut to the width), and the end (rows cleared, region whole again).
std::string liveViewStart(const LiveView& view);
std::string liveViewFrame(const LiveView& view, const std::vector<std::string>& lines);
std::string liveViewEnd(const LiveView& view);

// A lane's status line: its step, what runs, and for how long.
std::string liveStatusLine(int number, int count, std::string_view label, std::string_view commandLine,
                           std::chrono::milliseconds elapsed);
// A lane that is done: "Backend: fertig (2,4 s)".
std::string liveDoneLine(std::string_view label, std::chrono::milliseconds elapsed);
