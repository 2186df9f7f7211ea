#pragma once

#include <cstddef>
#include <string>

#include "command_runner.h"

// A command whose answer the tool reads (node --version, git rev-parse),
// not one the user watches: standard input from the null device, standard
// output captured, standard error to the null device. Looked up on PATH as
// execCommand does; started in the tool's own process group, so that a
// Ctrl-C at the terminal reaches it too.
struct CapturedOutput {
  bool found = false;      // the program was on PATH and could be started
  bool succeeded = false;  // it ended with status 0 within the time limit
  bool timedOut = false;   // it did not end within the time limit and was ended (a line said so)
  std::string out;         // its standard output, at most maxCapturedBytes
  int interruptedBy = 0;   // a stop signal that arrived while it ran (passed on to it)
};

// More than this is read and dropped: the answers we ask for are one line.
inline constexpr std::size_t maxCapturedBytes = 65536;

// The questions the tool asks answer at once; one that has not ended by then
// hangs, waits for something, or has been stopped.
inline constexpr int capturedTimeLimitSeconds = 5;

// A question to the registry fetches the package's whole record first (some
// megabytes for a package with many versions): on a slow or busy network
// that takes longer than a local answer, and a wrong "no answer" leaves a
// dependency undeclared.
inline constexpr int registryTimeLimitSeconds = 30;

// Runs the command and returns what it wrote, once the command itself has
// ended (a process it left holding the output does not keep the tool
// reading; what it left running is ended, process_tree.h). One that has not
// ended within `limitSeconds` is ended with what it started, with the line
// "„<command>“ hat nicht binnen <limitSeconds> s geantwortet und wurde beendet.",
// and counts as failed. A stop signal that arrives meanwhile is passed on to
// it and what runs below it; it is still waited for, graceSeconds at most.
CapturedOutput runCaptured(const Command& command, int limitSeconds = capturedTimeLimitSeconds);
