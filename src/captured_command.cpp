#include "captured_command.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "signals.h"

namespace {

// Reads the pipe to its end. A stop signal that interrupts the read is
// passed on to the child once (a signal sent to the tool alone would not
// reach it); the pipe is still read until the child has closed it. Without
// `passOn` nothing is passed on: the caller started the child knowing of the
// stop (a clean-up after the interruption).
void readToEnd(int fd, pid_t child, std::string& out, bool passOn) {
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      std::size_t room = maxCapturedBytes - std::min(out.size(), maxCapturedBytes);
      out.append(buffer, std::min(static_cast<std::size_t>(got), room));
      continue;
    }
    if (got == 0) break;
    if (errno != EINTR) break;
    if (int signal = pendingInterruption(); passOn && signal != 0) {
      passOn = false;
      ::kill(child, signal);
    }
  }
}

}  // namespace

CapturedOutput runCaptured(const Command& command) {
  CapturedOutput result;
  const int pendingBefore = pendingInterruption();
  const std::string path = programPath(command);
  if (path.empty()) return result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  const Spawned spawned = spawnCommand(path, command, pipeFds[1]);
  const pid_t pid = spawned.pid;
  ::close(pipeFds[1]);
  if (spawned.error != 0) {
    ::close(pipeFds[0]);
    return result;
  }
  result.found = true;
  readToEnd(pipeFds[0], pid, result.out, pendingBefore == 0);
  ::close(pipeFds[0]);
  // The first stop is the one kept: one that came while the child ran, not
  // one the caller knew of at the start.
  auto stopWhileRunning = [pendingBefore] { return pendingBefore == 0 ? pendingInterruption() : 0; };
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.interruptedBy = stopWhileRunning();
      return result;
    }
  }
  result.interruptedBy = stopWhileRunning();
  result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}
