#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct Command {
  std::string name;               // looked up on PATH unless it holds a "/"
  std::vector<std::string> args;  // each passed as one word; no shell
  std::string workingDir;         // empty: the tool's own
  // Variables of the tool's environment that the command does not get.
  std::vector<std::string> unsetEnvironment = {};
};

struct CommandResult {
  bool succeeded = false;
  int interruptedBy = 0;  // a stop signal that arrived while it ran
};

// Runs the command with standard input from the null device and the tool's
// own standard output and error, in the tool's own process group (so it
// shares the terminal as the tool has it), with the tool's starting signal
// state, and waits for it. A stop signal that arrives meanwhile is passed on
// to the child and everything below it (process_tree.h: not again to what
// the terminal has reached already); the child is still waited for, and
// killed with what it started when it has not ended graceSeconds after the
// first stop. Once it has ended, what it left running is ended too. A stop
// signal already pending: the child is not started. On failure prints
// "Fehler beim Ausführen des Befehls <name>: <reason>", unless it was
// interrupted (the caller says so once for the run).
CommandResult execCommand(const Command& command);

// Where the command's program is: its name when that holds a "/", otherwise
// a search of the absolute PATH entries only, so that nothing in the
// (possibly checked-out) working directory runs in place of npm. Empty when
// not found.
std::string programPath(const Command& command);

struct Spawned {
  pid_t pid = -1;
  int error = 0;  // the errno of a start that failed
};

// Starts the program at `path` as the command, without waiting: standard
// input from the null device, in the tool's own process group, with the
// tool's starting signal state. With an `output` descriptor, that is its
// standard output and its standard error goes to the null device (a command
// the tool reads); otherwise both are the tool's own. Its environment is the
// tool's without the command's unsetEnvironment.
Spawned spawnCommand(const std::string& path, const Command& command, int output = -1);
