#include "terminal.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what is there within `waitMs`; false once the terminal has no
// writer left (every process holding it has ended).
bool readShown(Terminal& terminal, int waitMs) {
  pollfd ready{terminal.master, POLLIN, 0};
  if (::poll(&ready, 1, waitMs) <= 0) return true;
  char buffer[4096];
  ssize_t got = ::read(terminal.master, buffer, sizeof buffer);
  if (got <= 0) return got < 0 && errno == EINTR;  // EIO: the other side is closed
  for (ssize_t i = 0; i < got; ++i) {
    if (buffer[i] == '\r') continue;
    terminal.shown.push_back(buffer[i]);
  }
  return true;
}

}  // namespace

Terminal startInTerminal(const Scratch& scratch, const RunOptions& options, const TerminalSetup& setup) {
  int master = -1;
  int slave = -1;
  char name[256];
  winsize size{setup.rows, setup.columns, 0, 0};
  if (::openpty(&master, &slave, name, nullptr, setup.rows > 0 ? &size : nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  termios settings{};
  ::tcgetattr(slave, &settings);
  if (setup.tostop) settings.c_lflag |= TOSTOP;
  if (!setup.echo) settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  ::tcsetattr(slave, TCSANOW, &settings);
  ::close(slave);

  std::vector<std::string> args = commandWords(options);
  std::vector<std::string> env = environmentFor(scratch, options);
  std::vector<char*> argv = pointersTo(args);
  std::vector<char*> envp = pointersTo(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened after the new session is made: the first terminal its leader
  // opens becomes its controlling terminal.
  posix_spawn_file_actions_addopen(&actions, 0, name, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.work.c_str());
  posix_spawnattr_t attributes;
  initFreshStart(attributes, POSIX_SPAWN_SETSID);
  Terminal terminal;
  int error = posix_spawn(&terminal.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ::close(master);
    throw std::runtime_error("cannot start " + args[0]);
  }
  terminal.master = master;
  return terminal;
}

bool waitForShown(Terminal& terminal, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (terminal.shown.find(text) == std::string::npos) {
    if (Clock::now() > deadline || !readShown(terminal, millisecondsUntil(deadline))) {
      if (terminal.shown.find(text) != std::string::npos) break;
      ADD_FAILURE() << "the terminal never showed \"" << text << "\"; it showed:\n" << terminal.shown;
      return false;
    }
  }
  return true;
}

void typeKeys(Terminal& terminal, std::string_view keys) {
  if (::write(terminal.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    ADD_FAILURE() << "cannot type on the terminal";
  }
}

RunResult finishInTerminal(Terminal& terminal) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, terminal.pid, 0));
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (!ended) {
    pollfd watched[2] = {{pidfd, POLLIN, 0}, {terminal.master, POLLIN, 0}};
    if (pidfd < 0 || ::poll(watched, terminal.master >= 0 ? 2 : 1, millisecondsUntil(deadline)) <= 0) {
      ADD_FAILURE() << "geruest did not end within 60 s on the terminal; killed. It showed:\n" << terminal.shown;
      ::kill(-terminal.pid, SIGKILL);
      break;
    }
    ended = (watched[0].revents & POLLIN) != 0;
    if (watched[1].revents != 0) readShown(terminal, 0);
  }
  // What the last writes left in the terminal.
  while (terminal.master >= 0) {
    pollfd more{terminal.master, POLLIN, 0};
    if (::poll(&more, 1, 50) <= 0 || !readShown(terminal, 0)) break;
  }
  if (pidfd >= 0) ::close(pidfd);
  int status = 0;
  while (::waitpid(terminal.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (terminal.master >= 0) ::close(terminal.master);
  terminal.master = -1;
  RunResult result = fromWaitStatus(status);
  result.out = terminal.shown;
  return result;
}

RunResult runOnTerminal(const Scratch& scratch, const std::string& input, const RunOptions& options, bool endInput) {
  TerminalSetup setup;
  setup.echo = false;
  Terminal terminal = startInTerminal(scratch, options, setup);
  std::string typed = input;
  if (endInput) typed += '\x04';
  if (!typed.empty()) typeKeys(terminal, typed);
  return finishInTerminal(terminal);
}

}  // namespace e2e
