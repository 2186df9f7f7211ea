#include "command_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string_view>
#include <unistd.h>

#include "console.h"
#include "file_system.h"
#include "messages.h"
#include "process_tree.h"
#include "signals.h"

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "signal: " + systemText(describeSignal(WTERMSIG(status)));
  }
  return "unknown wait status " + std::to_string(status);
}

struct Ran {
  std::string failure;  // empty: ended with status 0
  int interruptedBy = 0;
};

// The child was stopped by job control (Ctrl-Z, or the terminal it touched
// while the tool's group was in the background): the tool stops the same way,
// so that the shell sees the job stopped rather than a tool that waits on a
// stopped child; once continued, it continues the child too (usually it has
// been continued with the group already). A SIGSTOP from someone else is left
// to whoever sent it, who continues the child.
void stopWithChild(pid_t child, int stopSignal) {
  if (stopSignal != SIGTSTP && stopSignal != SIGTTIN && stopSignal != SIGTTOU) return;
  ::kill(::getpid(), stopSignal);
  ::kill(child, SIGCONT);
}

// Waits for the child with the stop signals and SIGCHLD blocked (they are in
// `waitSignals`), so that none of them can slip in unnoticed. A stop signal is
// recorded and passed on to the child and everything below it (process_tree.h);
// the child is still waited for, graceSeconds at most from the first stop,
// then it is killed with what it started.
Ran waitForChild(pid_t pid, const std::string& name, const sigset_t& waitSignals) {
  using Clock = std::chrono::steady_clock;
  Ran ran;
  int status = 0;
  std::optional<Clock::time_point> killAt;
  for (;;) {
    siginfo_t info;
    int signal = 0;
    if (killAt) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*killAt - Clock::now()).count();
      const timespec wait{static_cast<time_t>(std::max<long long>(left, 0) / 1'000'000'000),
                          static_cast<long>(std::max<long long>(left, 0) % 1'000'000'000)};
      signal = ::sigtimedwait(&waitSignals, &info, &wait);
      if (signal < 0 && errno == EAGAIN) {
        killTreeAfterGrace(pid, name, ran.interruptedBy);
        killAt.reset();
        continue;
      }
    } else {
      signal = ::sigwaitinfo(&waitSignals, &info);
    }
    if (signal < 0) {
      if (errno == EINTR) continue;
      // Cannot wait for signals at all: wait for the child alone.
      while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Ran{"wait: " + describeErrno(errno), ran.interruptedBy};
      }
      break;
    }
    if (signal == SIGCHLD) {
      pid_t ended = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (ended == pid && WIFSTOPPED(status)) {
        stopWithChild(pid, WSTOPSIG(status));
        continue;
      }
      if (ended == pid) break;
      if (ended < 0 && errno != EINTR) return Ran{"wait: " + describeErrno(errno), ran.interruptedBy};
      continue;  // continued, or an orphan the tool adopted (reaped after the child)
    }
    if (ran.interruptedBy == 0) {
      ran.interruptedBy = signal;
      recordInterruption(signal);
      killAt = Clock::now() + std::chrono::seconds(graceSeconds);
    }
    passOn(pid, info);
  }
  ran.failure = describeStatus(status);
  return ran;
}

// A stop signal that came after the flag was last looked at, and before the
// child exists, reached no child (not even from the terminal): it is taken
// now, and no child is started.
int stopThatCameEarly() {
  const sigset_t stops = caughtStopSignals();
  const timespec noWait{0, 0};
  siginfo_t info;
  int signal = ::sigtimedwait(&stops, &info, &noWait);
  if (signal > 0) recordInterruption(signal);
  return signal > 0 ? signal : 0;
}

Ran runChild(const Command& command, const sigset_t& waitSignals) {
  if (int signal = pendingInterruption()) return Ran{"not started", signal};
  if (int signal = stopThatCameEarly()) return Ran{"not started", signal};
  const StartedCommand started = startCommand(command);
  if (started.pid < 0) return Ran{started.failure, started.interruptedBy};
  Ran ran = waitForChild(started.pid, command.name, waitSignals);
  endLeftovers(command.name, ran.interruptedBy);
  return ran;
}

// The search the runner does: absolute PATH entries only, so that nothing in
// the (possibly checked-out) working directory runs in place of npm. Empty
// when not found.
std::string findExecutable(const std::string& name, const std::string& pathVariable) {
  std::size_t start = 0;
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    std::string directory = pathVariable.substr(start, end - start);
    start = end + 1;
    // Relative entries (and the empty one, the current directory) would run
    // whatever the working directory holds under that name.
    if (directory.empty() || directory.front() != '/') continue;
    std::string candidate = directory + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

// The tool's environment without the named variables; the strings stay
// those of environ.
std::vector<char*> environmentWithout(const std::vector<std::string>& names) {
  std::vector<char*> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(*entry);
  }
  kept.push_back(nullptr);
  return kept;
}

}  // namespace

// The child stays in the tool's process group, so that it has the terminal as
// the user gave it to the tool: in the foreground it writes and reads there
// without being stopped, and the terminal's Ctrl-C reaches it directly. It
// starts with the signal state the tool was started with, not the one the
// tool set up for itself. What it leaves behind is the tool's to end
// (process_tree.h).
Spawned spawnCommand(const std::string& path, const Command& command, int output, bool errorsToo) {
  adoptOrphans();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.name.c_str()));
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child must never read the user's answers.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (errorsToo) {
      posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
  }
  if (!command.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.workingDir.c_str());
  }
  const ChildSignalState signals = childSignalState();
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setsigmask(&attributes, &signals.mask);
  posix_spawnattr_setsigdefault(&attributes, &signals.setToDefault);
  std::vector<char*> envp;
  if (!command.unsetEnvironment.empty()) envp = environmentWithout(command.unsetEnvironment);
  Spawned spawned;
  spawned.error = posix_spawn(&spawned.pid, path.c_str(), &actions, &attributes, argv.data(),
                              envp.empty() ? environ : envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

std::string programPath(const Command& command) {
  if (command.name.find('/') != std::string::npos) return command.name;
  const char* pathVariable = std::getenv("PATH");
  return findExecutable(command.name, pathVariable ? pathVariable : "");
}

CommandResult execCommand(const Command& command) {
  // Blocked from before the check for an interruption until the child is
  // reaped: a signal in between stays pending for the wait instead of being
  // recorded by the handler where nobody looks.
  const sigset_t waitSignals = commandWaitSignals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &waitSignals, &previous);
  Ran ran = runChild(command, waitSignals);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  // An interrupted run gets the caller's one line, not a failure line as well.
  if (ran.interruptedBy == 0 && !ran.failure.empty()) sayLine(commandFailedLine(command, ran.failure));
  return CommandResult{ran.failure.empty(), ran.interruptedBy};
}

std::string commandFailedLine(const Command& command, const std::string& failure) {
  return tr("Fehler beim Ausführen des Befehls %s: %s", {command.name, failure});
}

sigset_t commandWaitSignals() {
  sigset_t signals = caughtStopSignals();
  sigaddset(&signals, SIGCHLD);
  return signals;
}

int stopArrived() {
  if (int signal = pendingInterruption()) return signal;
  // Left pending, so that the wait takes it and passes it on.
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const sigset_t stops = caughtStopSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&stops, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
  }
  return 0;
}

StartedCommand startCommand(const Command& command, int output) {
  if (int signal = stopArrived()) return StartedCommand{-1, "not started", signal};
  const std::string path = programPath(command);
  if (path.empty()) return StartedCommand{-1, "exec: \"" + command.name + "\": executable file not found in $PATH", 0};
  struct stat status {};
  if (!command.workingDir.empty() && ::stat(command.workingDir.c_str(), &status) != 0) {
    return StartedCommand{-1, pathError("chdir", command.workingDir, errno).text, 0};
  }
  Spawned spawned = spawnCommand(path, command, output, output >= 0);
  if (spawned.error != 0) return StartedCommand{-1, "fork/exec " + path + ": " + describeErrno(spawned.error), 0};
  return StartedCommand{spawned.pid, {}, 0};
}

EndedCommand waitForAnyCommand(const std::vector<pid_t>& running, std::optional<std::chrono::milliseconds> timeout) {
  const sigset_t waitSignals = commandWaitSignals();
  // One SIGCHLD may stand for several children: each is looked at first.
  auto reapOne = [&](EndedCommand& ended) {
    for (pid_t pid : running) {
      int status = 0;
      pid_t got = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (got == pid && WIFSTOPPED(status)) {
        stopWithChild(pid, WSTOPSIG(status));
        continue;
      }
      if (got == pid) {
        ended = EndedCommand{pid, describeStatus(status)};
        return true;
      }
      if (got < 0 && errno != EINTR) {
        ended = EndedCommand{pid, "wait: " + describeErrno(errno)};
        return true;
      }
    }
    return false;
  };
  EndedCommand ended;
  if (reapOne(ended)) return ended;
  timespec limit{};
  if (timeout) {
    limit.tv_sec = static_cast<time_t>(timeout->count() / 1000);
    limit.tv_nsec = static_cast<long>(timeout->count() % 1000) * 1'000'000L;
  }
  for (;;) {
    siginfo_t info;
    const int signal = timeout ? ::sigtimedwait(&waitSignals, &info, &limit) : ::sigwaitinfo(&waitSignals, &info);
    if (signal < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return ended;  // the time is up
      // Cannot wait for signals at all: wait for the first child alone.
      int status = 0;
      while (::waitpid(running.front(), &status, 0) < 0) {
        if (errno != EINTR) return EndedCommand{running.front(), "wait: " + describeErrno(errno)};
      }
      return EndedCommand{running.front(), describeStatus(status)};
    }
    if (signal == SIGCHLD) {
      if (reapOne(ended)) return ended;
      continue;  // continued, stopped, or another child
    }
    recordInterruption(signal);
    for (pid_t pid : running) passOn(pid, info);
    if (timeout) return ended;  // the caller looks at the stop before it waits again
  }
}
