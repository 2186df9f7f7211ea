#pragma once

// Runs the built geruest on a pseudo-terminal of its own, as a terminal
// emulator starts a program: it leads a new session whose controlling
// terminal is the pseudo-terminal, in its foreground process group, with
// standard input, output and error all on it. The test plays the user at the
// other end: it reads what the terminal shows and types keys (Ctrl-C is
// "\x03", Ctrl-\ is "\x1c").

#include <string>
#include <string_view>
#include <sys/types.h>

#include "harness.h"

namespace e2e {

struct TerminalSetup {
  bool tostop = false;  // stty tostop: a background job that writes is stopped by SIGTTOU
  bool echo = true;     // the terminal shows what is typed
  unsigned short rows = 0, columns = 0;  // its size; 0: none told
};

struct Terminal {
  pid_t pid = -1;
  int master = -1;
  std::string shown;  // everything shown so far, line ends as "\n" (the terminal sends "\r\n")
};

Terminal startInTerminal(const Scratch& scratch, const RunOptions& options, const TerminalSetup& setup = {});

// Reads until the text has been shown, at most 30 s (the test fails when it
// never comes); returns whether it came.
bool waitForShown(Terminal& terminal, const std::string& text);

void typeKeys(Terminal& terminal, std::string_view keys);

// Waits for the end, at most 60 s (then the test fails and the session's
// processes are killed), reading what is still shown (unless the test has
// closed the terminal's master side, set to -1, to hang it up). The result's `out` is
// everything the terminal showed; `err` stays empty (it went there too).
RunResult finishInTerminal(Terminal& terminal);

// The whole run at a terminal that does not echo, so that `out` reads as the
// tool's output alone: the input is typed at once (the terminal holds it line
// by line until the tool reads), with `endInput` followed by an end-of-file
// character. TERM is unset unless the options' env sets it.
RunResult runOnTerminal(const Scratch& scratch, const std::string& input, const RunOptions& options = {},
                        bool endInput = true);

}  // namespace e2e
