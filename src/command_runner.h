#pragma once

#include <chrono>
#include <optional>
#include <signal.h>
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
// With `errorsToo`, standard error goes to `output` as well (a command whose
// output is collected and shown later).
Spawned spawnCommand(const std::string& path, const Command& command, int output = -1, bool errorsToo = false);

// --- Commands that run side by side -----------------------------------------
// The same rules as execCommand, taken apart: start, and a wait for whichever
// child ends first. The caller holds commandWaitSignals() blocked from
// before the first start until the last child is reaped, so that no stop
// signal and no child's end slips in unnoticed.

// The stop signals and SIGCHLD.
sigset_t commandWaitSignals();

// 0, or the stop signal that arrived: also one that waits, blocked, for
// the next wait (which passes it on).
int stopArrived();

struct StartedCommand {
  pid_t pid = -1;         // -1: not started
  std::string failure;    // why not, as the failure line gives it
  int interruptedBy = 0;  // a stop signal had arrived: not started
};

// Starts the command without waiting for it; with an `output` descriptor,
// that is its standard output and error.
StartedCommand startCommand(const Command& command, int output = -1);

struct EndedCommand {
  pid_t pid = -1;         // -1: none ended within the time
  std::string failure;    // empty: ended with status 0
};

// Waits up to `timeout` (none: without end) for one of `running` to end, and
// reaps it. A stop signal that arrives meanwhile is recorded and passed on
// to each of them, by the rule execCommand follows; they are still waited for.
EndedCommand waitForAnyCommand(const std::vector<pid_t>& running, std::optional<std::chrono::milliseconds> timeout);

// "Fehler beim Ausführen des Befehls <name>: <reason>"
std::string commandFailedLine(const Command& command, const std::string& failure);
