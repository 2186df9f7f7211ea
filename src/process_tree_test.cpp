#include "process_tree.h"

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "command_runner.h"
#include "test_support.h"

using test_support::exitStatusOf;
using test_support::runInChild;

namespace {

class ProcessTree : public test_support::ScratchDir {};

// Whether the process runs (a zombie does not).
bool runs(pid_t pid) {
  const std::string stat = test_support::get("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

pid_t readPid(const std::string& file) {
  for (int i = 0; i < 3000; ++i) {
    const std::string text = test_support::get(file);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    ::usleep(1000);
  }
  return -1;
}

TEST_F(ProcessTree, WhatAnEndedChildLeftIsEndedAndAnotherChildsTreeIsSpared) {
  // Two commands side by side: the first leaves a daemon (re-parented to
  // the tool) and ends; the second still runs, with a child of its own.
  pid_t tool = runInChild([] {
    auto started = [](const std::string& script) {
      Command command{"/bin/sh", {"-c", script}, ""};
      return spawnCommand("/bin/sh", command).pid;
    };
    pid_t first = started("(sleep 60 & echo $! > orphan) & wait");
    pid_t second = started("sleep 60 & echo $! > grandchild; wait");
    const pid_t orphan = readPid("orphan");
    const pid_t grandchild = readPid("grandchild");
    if (orphan <= 0 || grandchild <= 0) return 10;
    int status = 0;
    if (::waitpid(first, &status, 0) != first) return 11;
    endLeftovers("sh", 0, {second});
    const bool orphanGone = !runs(orphan);
    const bool secondRuns = runs(second) && runs(grandchild);
    // After a stop, the rest goes too: the second child is reaped by its own wait.
    ::kill(second, SIGTERM);
    ::waitpid(second, &status, 0);
    endLeftovers("sh", SIGTERM);
    const bool grandchildGone = !runs(grandchild);
    return (orphanGone ? 0 : 1) | (secondRuns ? 0 : 2) | (grandchildGone ? 0 : 4);
  });
  EXPECT_EQ(exitStatusOf(tool), 0);
}

TEST_F(ProcessTree, TheToolsChildrenAreTheRunningAndTheEndedOnesAndNoneWhenThereAreNone) {
  pid_t tool = runInChild([] {
    if (!toolsChildren().empty()) return 1;
    Command command{"/bin/sh", {"-c", "exit 0"}, ""};
    const pid_t ended = spawnCommand("/bin/sh", command).pid;
    Command sleeper{"/bin/sleep", {"60"}, ""};
    const pid_t running = spawnCommand("/bin/sleep", sleeper).pid;
    siginfo_t info{};
    // Ended but not reaped: still the tool's child.
    if (::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT) != 0) return 2;
    std::vector<pid_t> children = toolsChildren();
    std::sort(children.begin(), children.end());
    std::vector<pid_t> expected = {ended, running};
    std::sort(expected.begin(), expected.end());
    if (children != expected) return 3;
    ::waitpid(ended, nullptr, 0);
    if (toolsChildren() != std::vector<pid_t>{running}) return 4;
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    endLeftovers("sleep", 0);  // nothing is left: no line, no wait
    return toolsChildren().empty() ? 0 : 5;
  });
  EXPECT_EQ(exitStatusOf(tool), 0);
}

}  // namespace
