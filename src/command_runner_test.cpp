#include "command_runner.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "signals.h"
#include "test_support.h"

using test_support::exitStatusOf;
using test_support::get;
using test_support::runInChild;

namespace {

class CommandRunner : public test_support::ScratchDir {};

TEST_F(CommandRunner, StopSignalPendingBeforeTheStartKeepsTheChildFromStartingWithoutAFailureLine) {
  struct Case {
    bool signalFirst;
    int expected;  // interruptedBy, plus 100 when it succeeded
  };
  for (const Case& c : {Case{true, SIGTERM}, Case{false, 100}}) {
    SCOPED_TRACE(c.signalFirst ? "pending SIGTERM" : "no signal");
    std::filesystem::remove("ran");
    pid_t child = runInChild([&] {
      ::dup2(::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      installSignalHandling();
      if (c.signalFirst) ::raise(SIGTERM);  // the handler records it, as between two steps
      CommandResult result = execCommand({"/bin/sh", {"-c", "echo ran > ran"}, ""});
      return result.interruptedBy + (result.succeeded ? 100 : 0);
    });
    EXPECT_EQ(exitStatusOf(child), c.expected);
    EXPECT_EQ(std::filesystem::exists("ran"), !c.signalFirst);
    EXPECT_EQ(get("out"), "");
  }
}

// Children that end together may leave one SIGCHLD: each wait still finds
// one of them, and every one is reaped with its status.
TEST_F(CommandRunner, AWaitForAnyReapsEachOfChildrenThatEndedTogether) {
  pid_t child = runInChild([&] {
    installSignalHandling();
    const sigset_t waitSignals = commandWaitSignals();
    ::sigprocmask(SIG_BLOCK, &waitSignals, nullptr);
    StartedCommand failing = startCommand({"/bin/sh", {"-c", "exit 3"}, ""});
    StartedCommand succeeding = startCommand({"/bin/sh", {"-c", "exit 0"}, ""});
    if (failing.pid < 0 || succeeding.pid < 0) return 10;
    ::usleep(200'000);  // both have ended by now
    std::vector<pid_t> running = {failing.pid, succeeding.pid};
    int found = 0;
    for (int i = 0; i < 2; ++i) {
      EndedCommand ended = waitForAnyCommand(running, std::chrono::milliseconds(5000));
      if (ended.pid == failing.pid && ended.failure == "exit status 3") found |= 1;
      if (ended.pid == succeeding.pid && ended.failure.empty()) found |= 2;
      std::erase(running, ended.pid);
    }
    return found;
  });
  EXPECT_EQ(exitStatusOf(child), 3);
}

}  // namespace
