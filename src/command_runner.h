#pragma once

#include <string>
#include <vector>

struct Command {
  std::string name;               // looked up on PATH unless it holds a "/"
  std::vector<std::string> args;  // each passed as one word; no shell
  std::string workingDir;         // empty: the tool's own
};

// Runs the command with standard input from the null device and the tool's
// own standard output and error, and waits for it. On failure prints
// "Fehler beim Ausführen des Befehls <name>: <reason>"; returns whether it
// succeeded, so that callers can tell a failed run from a good one.
bool execCommand(const Command& command);

// The search the runner does: absolute PATH entries only, so that nothing in
// the (possibly checked-out) working directory runs in place of npm. Empty
// when not found.
std::string findExecutable(const std::string& name, const std::string& pathVariable);
