#include "process_tree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "console.h"
#include "messages.h"
#include "signals.h"

namespace {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = '\0';  // as /proc shows it: 'R', 'S', 'T' (stopped), 'Z' (ended, not reaped), ...
};

// "pid (name) S ppid pgrp ...": the name may hold anything, ")" too, so the
// fields are counted from the last ")".
bool readEntry(pid_t pid, ProcessEntry& entry) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return false;
  const std::string text(buffer, static_cast<std::size_t>(got));
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || text.size() < close + 4) return false;
  entry.pid = pid;
  entry.state = text[close + 2];
  char* end = nullptr;
  entry.parent = static_cast<pid_t>(std::strtol(text.c_str() + close + 3, &end, 10));
  entry.group = static_cast<pid_t>(std::strtol(end, nullptr, 10));
  return true;
}

std::vector<ProcessEntry> allProcesses() {
  std::vector<ProcessEntry> entries;
  DIR* proc = ::opendir("/proc");
  if (!proc) return entries;
  while (const dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    ProcessEntry entry;
    if (readEntry(static_cast<pid_t>(pid), entry)) entries.push_back(entry);
  }
  ::closedir(proc);
  return entries;
}

// The entries of `roots` and of everything below them (the children of a
// root that has gone from /proc count all the same).
std::vector<ProcessEntry> treesOf(const std::vector<ProcessEntry>& entries, const std::vector<pid_t>& roots) {
  std::set<pid_t> in(roots.begin(), roots.end());
  std::vector<ProcessEntry> found;
  for (const ProcessEntry& entry : entries) {
    if (in.count(entry.pid)) found.push_back(entry);
  }
  for (bool added = true; added;) {
    added = false;
    for (const ProcessEntry& entry : entries) {
      if (in.count(entry.pid) == 0 && in.count(entry.parent)) {
        found.push_back(entry);
        in.insert(entry.pid);
        added = true;
      }
    }
  }
  return found;
}

bool parentIs(pid_t pid, pid_t parent) {
  ProcessEntry now;
  return readEntry(pid, now) && now.parent == parent;
}

// Sends the signal to the process the walk found, if it is still that one.
void signalOne(const ProcessEntry& entry, int signal) {
  const int fd = openProcess(entry.pid);
  if (fd < 0) {
    // No descriptors for processes here (an old system, a filter): the plain
    // way, after the same check.
    if (errno != ESRCH && parentIs(entry.pid, entry.parent)) {
      ::kill(entry.pid, signal);
      if (entry.state == 'T' && signal != SIGKILL) ::kill(entry.pid, SIGCONT);
    }
    return;
  }
  if (parentIs(entry.pid, entry.parent)) {
    ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
    if (entry.state == 'T' && signal != SIGKILL) ::syscall(SYS_pidfd_send_signal, fd, SIGCONT, nullptr, 0);
  }
  ::close(fd);
}

// Signals what `select` returns from a walk of /proc. SIGKILL walks again
// until no process turns up that was not signalled yet (one may have forked
// meanwhile). Any other signal is sent once to what is there: what a process
// starts after it (its own clean-up) is left to run, and what slipped past
// the walk is among the leftovers ended once the child has ended.
template <typename Select>
void signalProcesses(int signal, bool sparingToolsGroup, Select select) {
  std::set<pid_t> done;
  const pid_t toolsGroup = ::getpgrp();
  const int rounds = signal == SIGKILL ? 100 : 1;
  for (int round = 0; round < rounds; ++round) {
    bool any = false;
    for (const ProcessEntry& entry : select(allProcesses())) {
      if (entry.state == 'Z' || !done.insert(entry.pid).second) continue;
      any = true;
      if (sparingToolsGroup && entry.group == toolsGroup) continue;
      signalOne(entry, signal);
    }
    if (!any) return;
  }
}

// What is left below the tool, apart from the children in `spared` and what
// runs below them.
std::vector<ProcessEntry> leftoversIn(const std::vector<ProcessEntry>& entries, const std::vector<pid_t>& spared) {
  const pid_t tool = ::getpid();
  std::set<pid_t> sparedPids;
  for (const ProcessEntry& entry : treesOf(entries, spared)) sparedPids.insert(entry.pid);
  std::vector<ProcessEntry> left;
  for (const ProcessEntry& entry : treesOf(entries, {tool})) {
    if (entry.pid != tool && sparedPids.count(entry.pid) == 0) left.push_back(entry);
  }
  return left;
}

// True when the tool has no child at all, ended or running, in any of its
// threads. As the reaper of its orphans, the tool then has nothing below it
// either, and a walk of all of /proc would find nothing: after a command of
// a single lane that is the usual case, and one system call instead of an
// open, read and close for every process on the machine.
bool hasNoChildren() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0 &&
         errno == ECHILD;
}

// The tool's own children, ended or running, from the kernel's list of each
// of its threads' children; nothing where the system keeps no such list
// (CONFIG_PROC_CHILDREN). The list is exact here: it changes under a reader
// only when a child is reaped, and only the tool reaps its children, not
// while it reads. An orphan adopted meanwhile is in the next look.
std::optional<std::vector<pid_t>> directChildren() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return std::nullopt;
  std::vector<pid_t> children;
  bool listed = false;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    listed = true;
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end) {
      const long pid = std::strtol(at, &end, 10);
      if (end == at) break;
      if (pid > 0) children.push_back(static_cast<pid_t>(pid));
    }
  }
  ::closedir(tasks);
  if (!listed) return std::nullopt;
  return children;
}

// Whether anything runs below the tool outside the trees of `spared`, ended
// orphans reaped on the way. A process below the tool is in the tree of one
// of its children: of one in `spared`, or of another that then runs itself
// (one that ended has passed its own children on to the tool). So the
// tool's own children answer it, without a walk of all of /proc; the walk
// is the way where the kernel keeps no list of them.
bool reapLeftovers(const std::vector<pid_t>& spared) {
  if (spared.empty() && hasNoChildren()) return true;
  const pid_t tool = ::getpid();
  bool running = false;
  if (std::optional<std::vector<pid_t>> children = directChildren()) {
    for (pid_t child : *children) {
      if (std::find(spared.begin(), spared.end(), child) != spared.end()) continue;
      ProcessEntry entry;
      if (!readEntry(child, entry)) continue;  // reaped meanwhile (by a wait of the tool's)
      if (entry.state == 'Z') {
        ::waitpid(child, nullptr, WNOHANG);
      } else {
        running = true;
      }
    }
    return !running;
  }
  for (const ProcessEntry& entry : leftoversIn(allProcesses(), spared)) {
    if (entry.state == 'Z') {
      if (entry.parent == tool) ::waitpid(entry.pid, nullptr, WNOHANG);
      continue;
    }
    running = true;
  }
  return !running;
}

// Waits until nothing is left running below the tool (but for `spared`), at
// most `seconds`; true when that came.
bool leftoversEnd(const std::vector<pid_t>& spared, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (reapLeftovers(spared)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string killedLine(const std::string& name, int stopSignal) {
  return tr("Prozesse von %s endeten nicht binnen %s s nach %s; sie wurden mit SIGKILL beendet.",
            {name, std::to_string(graceSeconds), signalName(stopSignal)});
}

}  // namespace

int openProcess(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool adoptOrphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

std::vector<pid_t> toolsChildren() {
  const pid_t tool = ::getpid();
  std::vector<pid_t> children;
  if (hasNoChildren()) return children;
  if (std::optional<std::vector<pid_t>> direct = directChildren()) return *direct;
  for (const ProcessEntry& entry : allProcesses()) {
    if (entry.parent == tool) children.push_back(entry.pid);
  }
  return children;
}

void signalTree(pid_t root, int signal, bool sparingToolsGroup) {
  signalProcesses(signal, sparingToolsGroup,
                    [root](const std::vector<ProcessEntry>& entries) { return treesOf(entries, {root}); });
}

void passOn(pid_t child, const siginfo_t& info) { signalTree(child, info.si_signo, cameFromTheTerminal(info)); }

void killTreeAfterGrace(pid_t child, const std::string& name, int stopSignal) {
  sayLine(killedLine(name, stopSignal));
  signalTree(child, SIGKILL, false);
}

void endLeftovers(const std::string& name, int stopSignal, const std::vector<pid_t>& stillRunning) {
  if (reapLeftovers(stillRunning)) return;
  auto select = [&stillRunning](const std::vector<ProcessEntry>& entries) { return leftoversIn(entries, stillRunning); };
  const int signal = stopSignal != 0 ? stopSignal : SIGTERM;
  if (stopSignal == 0) {
    sayLine(tr("Hinweis: %s hat beim Ende noch laufende Prozesse hinterlassen; sie werden mit SIGTERM beendet.",
               {name}));
  }
  signalProcesses(signal, false, select);
  if (leftoversEnd(stillRunning, graceSeconds)) return;
  sayLine(killedLine(name, signal));
  signalProcesses(SIGKILL, false, select);
  // SIGKILL ends a process at once, unless it waits in the kernel (a hung
  // file system): then it is left, not waited for without end.
  leftoversEnd(stillRunning, 1.0);
}
