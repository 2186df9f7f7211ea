#include "captured_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console.h"
#include "messages.h"
#include "process_tree.h"
#include "shell_words.h"
#include "signals.h"

namespace {

using Clock = std::chrono::steady_clock;

// Appends what the pipe holds now, without waiting; false once it is closed
// (or cannot be read).
bool readAvailable(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      std::size_t room = maxCapturedBytes - std::min(out.size(), maxCapturedBytes);
      out.append(buffer, std::min(static_cast<std::size_t>(got), room));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// Whether the child has ended (it is left to be reaped).
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int millisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
}

struct Watched {
  int interruptedBy = 0;
  bool timedOut = false;
  int sent = 0;  // the signal the tool sent to the child's tree last, 0: none
};

// Reads the child's output until the child itself has ended: a process it
// left behind that holds the pipe does not keep the tool reading. The
// stop signals are blocked and come through `signals`: one that comes is
// passed on to the child and what runs below it (unless the caller started
// it knowing of the stop, `passingOn` false: a clean-up after the
// interruption). The time limit, or graceSeconds after a stop, ends it:
// SIGTERM first, SIGKILL once graceSeconds have passed after that too.
Watched watch(pid_t pid, const Command& command, int limitSeconds, int output, int signals, bool passingOn,
              std::string& out) {
  Watched watched;
  const int processFd = openProcess(pid);
  Clock::time_point limit = Clock::now() + std::chrono::seconds(limitSeconds);
  std::optional<int> sentSignal;  // what the tool sent it, once it did
  bool outputOpen = true;
  for (;;) {
    if (hasEnded(pid)) break;
    pollfd fds[3] = {{signals, POLLIN, 0}, {outputOpen ? output : -1, POLLIN, 0}, {processFd, POLLIN, 0}};
    // Without a descriptor for the child, its end is looked for every 20 ms.
    int wait = millisecondsUntil(limit);
    if (processFd < 0) wait = std::min(wait, 20);
    int ready = ::poll(fds, 3, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      signalfd_siginfo taken{};
      if (::read(signals, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken) && passingOn &&
          watched.interruptedBy == 0) {
        watched.interruptedBy = static_cast<int>(taken.ssi_signo);
        recordInterruption(watched.interruptedBy);
        siginfo_t info{};
        info.si_signo = static_cast<int>(taken.ssi_signo);
        info.si_code = taken.ssi_code;
        passOn(pid, info);
        if (sentSignal != SIGKILL) {
          sentSignal = watched.interruptedBy;
          limit = Clock::now() + std::chrono::seconds(graceSeconds);
        }
      }
    }
    if (ready > 0 && outputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      outputOpen = readAvailable(output, out);
    }
    if (Clock::now() < limit) continue;
    if (!sentSignal) {
      watched.timedOut = true;
      sayLine(tr("„%s“ hat nicht binnen %s s geantwortet und wurde beendet.",
                 {commandLine(command), std::to_string(limitSeconds)}));
      signalTree(pid, SIGTERM, false);
      sentSignal = SIGTERM;
      limit = Clock::now() + std::chrono::seconds(graceSeconds);
    } else if (*sentSignal != SIGKILL) {
      killTreeAfterGrace(pid, command.name, *sentSignal);
      sentSignal = SIGKILL;
      limit = Clock::now() + std::chrono::seconds(graceSeconds);
    } else {
      break;  // killed and still there (it waits in the kernel): reaped when it can be
    }
  }
  // What the child wrote before it ended is in the pipe already.
  if (outputOpen) readAvailable(output, out);
  if (processFd >= 0) ::close(processFd);
  watched.sent = sentSignal.value_or(0);
  return watched;
}

}  // namespace

CapturedOutput runCaptured(const Command& command, int limitSeconds) {
  CapturedOutput result;
  const int pendingBefore = pendingInterruption();
  const std::string path = programPath(command);
  if (path.empty()) return result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  // Blocked until the child is reaped: a stop signal in between stays
  // pending and comes through the descriptor instead of the handler.
  const sigset_t stops = caughtStopSignals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  const int signals = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
  // What runs already (a command of another lane) is not this one's to end.
  const std::vector<pid_t> runningBefore = toolsChildren();
  const Spawned spawned = spawnCommand(path, command, pipeFds[1]);
  const pid_t pid = spawned.pid;
  ::close(pipeFds[1]);
  if (spawned.error != 0) {
    ::close(pipeFds[0]);
    if (signals >= 0) ::close(signals);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return result;
  }
  result.found = true;
  const Watched watched = watch(pid, command, limitSeconds, pipeFds[0], signals, pendingBefore == 0, result.out);
  ::close(pipeFds[0]);
  int status = 0;
  bool reaped = false;
  while (!(reaped = ::waitpid(pid, &status, 0) == pid) && errno == EINTR) {
  }
  // What the tool has signalled already is no surprise left behind.
  endLeftovers(command.name, watched.sent == SIGKILL ? SIGTERM : watched.sent, runningBefore);
  if (signals >= 0) ::close(signals);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  // Without the descriptor a stop came through the handler, once unblocked.
  result.interruptedBy = watched.interruptedBy != 0 || pendingBefore != 0 ? watched.interruptedBy : pendingInterruption();
  result.timedOut = watched.timedOut;
  result.succeeded = reaped && !watched.timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}
