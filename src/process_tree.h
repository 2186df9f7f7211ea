#pragma once

// Everything the tool starts ends with it. The children stay in the tool's
// process group, so that they share the terminal exactly as the tool has it
// (a generator that asks on /dev/tty, `stty tostop`, one Ctrl-C reaching all).
// The tool is their child subreaper: a process whose parent ends is
// re-parented to the tool instead of to PID 1, so that walking the parent
// links below the tool in /proc finds every process the run started, a
// daemonised grandchild in a session of its own too. Processes are signalled
// one by one, never by group: the tool's group may hold the caller's shell
// or the rest of a pipeline.
//
// (The other way, each child in a process group of its own that is handed
// the terminal while it runs, as a shell does for a job, would miss what
// leaves that group (setsid, a daemon), would take Ctrl-C away from the tool
// and needs the terminal taken back after every command, also when the tool
// is stopped or killed in between.)

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

// How long what the run started has after a signal to end, before it is
// killed with SIGKILL.
inline constexpr int graceSeconds = 5;

// A descriptor that stands for the process (pidfd_open), or -1 with errno
// (ESRCH: it is gone; ENOSYS: the system has none). The caller closes it.
int openProcess(pid_t pid);

// Makes the tool the reaper of the orphans of what it starts
// (PR_SET_CHILD_SUBREAPER). Idempotent; false where the system refuses.
bool adoptOrphans();

// Sends the signal to `root` and to every process below it; SIGKILL walks
// again until no new process turns up (one may start another meanwhile). With
// `sparingToolsGroup` the processes in the tool's own process group are
// left out (the terminal has signalled them already). A stopped process is
// continued after the signal, so that it can act on it. Each process is
// signalled through a descriptor of its own, opened while it still has the
// parent the walk found, so that a number the system has given to a new
// process meanwhile is never signalled.
void signalTree(pid_t root, int signal, bool sparingToolsGroup);

// Passes a stop signal, as sigwaitinfo reported it to the tool, on to the
// child and everything below it: a signal that reached the tool alone (kill
// PID, a timer, a supervisor) goes to all of them; one from the terminal
// (Ctrl-C, Ctrl-\) only to those outside the tool's group, which the
// terminal did not reach (a daemonised grandchild). A signal sent to the
// whole group by another process (kill -TERM -PGID) reaches those in the
// group twice, once from the sender and once from the tool: siginfo cannot
// tell it from `kill PID`.
void passOn(pid_t child, const siginfo_t& info);

// After `stopSignal` reached the child, it did not end within graceSeconds:
// the child and everything below it is killed with SIGKILL, with a line.
void killTreeAfterGrace(pid_t child, const std::string& name, int stopSignal);

// After one of the tool's children (`name`) ended and was reaped: ends what
// is still running below the tool, but for the children in `stillRunning`
// and what runs below them (another command of the run, started beside it).
// After a stop (`stopSignal` other than 0) the leftovers get that signal,
// otherwise SIGTERM and a line that says so; whatever has not ended
// graceSeconds later is killed with SIGKILL, with a line; the orphans are
// reaped. (A process re-parented to the tool cannot be told whose it was:
// one that a command in `stillRunning` left is ended here as well.)
void endLeftovers(const std::string& name, int stopSignal, const std::vector<pid_t>& stillRunning = {});

// The tool's children as they are now: taken before a command starts, they
// are what its leftovers do not include (another lane's command, running
// beside it).
std::vector<pid_t> toolsChildren();
