#include "signals.h"

#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// See signals.h for why exactly these.
std::vector<int> stopSignals() {
  std::vector<int> signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// Set by the handler, or by the command runner for a signal it took while
// waiting with the stop signals blocked; the first one stays.
volatile sig_atomic_t interruption = 0;

// What installSignalHandling found and changed; written once before anything
// else runs, only read after that.
struct StartingState {
  sigset_t mask;
  sigset_t setToDefault;
  sigset_t caught;
};
StartingState starting;

bool isIgnored(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// Sets the handler and tells whether the signal was ignored before: one call
// reads the old state and sets the new one.
bool setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read or write that waits returns EINTR
  struct sigaction before {};
  ::sigaction(signal, &action, &before);
  return before.sa_handler == SIG_IGN;
}

// Ignored by the tool, at their default again for the children, unless
// whoever started us ignored them already.
void ignoreForTheToolAlone(int signal) {
  if (!setDisposition(signal, SIG_IGN)) sigaddset(&starting.setToDefault, signal);
}

}  // namespace

void installSignalHandling() {
  sigemptyset(&starting.setToDefault);
  sigemptyset(&starting.caught);
  const std::vector<int> signals = stopSignals();
  // Blocked while the handlers change: a signal that was ignored and comes
  // while the handler stands in for a moment stays pending, and is dropped
  // when it is ignored again. The same call reads the starting mask.
  sigset_t all;
  sigemptyset(&all);
  for (int signal : signals) sigaddset(&all, signal);
  ::sigprocmask(SIG_BLOCK, &all, &starting.mask);
  for (int signal : signals) {
    // Whoever started us (nohup, a shell for a background job) chose to keep
    // this signal away; that choice holds for us and for our children.
    if (sigismember(&starting.mask, signal)) continue;
    if (setDisposition(signal, recordInterruption)) {  // the handler only records
      setDisposition(signal, SIG_IGN);
      continue;
    }
    sigaddset(&starting.caught, signal);
    sigaddset(&starting.setToDefault, signal);
  }
  ::sigprocmask(SIG_SETMASK, &starting.mask, nullptr);
  ignoreForTheToolAlone(SIGPIPE);
  ignoreForTheToolAlone(SIGXFSZ);
  // With SIGCHLD ignored the system reaps the children itself, and their exit
  // status would be lost.
  if (isIgnored(SIGCHLD)) setDisposition(SIGCHLD, SIG_DFL);
}

int pendingInterruption() { return interruption; }

void recordInterruption(int signal) {
  if (interruption == 0) interruption = signal;
}

ChildSignalState childSignalState() { return ChildSignalState{starting.mask, starting.setToDefault}; }

sigset_t caughtStopSignals() { return starting.caught; }

bool cameFromTheTerminal(const siginfo_t& info) {
  // The terminal sends its signals from the kernel to its foreground process
  // group. A hangup goes to the session's leader alone, so when that is the
  // tool itself (setsid, a terminal emulator starting it directly), the
  // children did not get it.
  if (info.si_code != SI_KERNEL) return false;
  if (info.si_signo == SIGINT || info.si_signo == SIGQUIT) return true;
  return info.si_signo == SIGHUP && ::getsid(0) != ::getpid();
}

std::string signalName(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  }
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "Signal " + std::to_string(signal);
}

std::string describeSignal(int signal) {
  // Not strsignal: it follows LC_MESSAGES, which the tool's own texts set.
  if (const char* description = ::sigdescr_np(signal)) return description;
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "Real-time signal " + std::to_string(signal - SIGRTMIN);
  return "Unknown signal " + std::to_string(signal);
}

void endBySignal(int signal) {
  // SIGQUIT's default writes a core file, which would land in the project.
  rlimit noCore{0, 0};
  ::getrlimit(RLIMIT_CORE, &noCore);
  noCore.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &noCore);
  setDisposition(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}
