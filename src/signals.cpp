#include "signals.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting for an answer returns EINTR
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installSignalHandling() {
  ::sigprocmask(SIG_SETMASK, nullptr, &starting.mask);
  sigemptyset(&starting.setToDefault);
  sigemptyset(&starting.caught);
  for (int signal : stopSignals) {
    // Whoever started us (nohup, a shell for a background job) chose to keep
    // this signal away; that choice holds for us and for our children.
    if (isIgnored(signal) || sigismember(&starting.mask, signal)) continue;
    setDisposition(signal, recordInterruption);  // the handler only records
    sigaddset(&starting.caught, signal);
    sigaddset(&starting.setToDefault, signal);
  }
  if (!isIgnored(SIGPIPE)) {
    setDisposition(SIGPIPE, SIG_IGN);
    sigaddset(&starting.setToDefault, SIGPIPE);
  }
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

std::string signalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "Signal " + std::to_string(signal);
}

void endBySignal(int signal) {
  setDisposition(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}
