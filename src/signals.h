#pragma once

#include <signal.h>

// The stop signals (SIGINT, SIGTERM, SIGHUP) become a flag: a handler only
// records the signal, the caller looks at the flag between steps and passes
// the signal on to a running child. SIGPIPE is ignored, so that a closed
// standard output never ends the tool half-way.

// Called once at the start of main, before anything else: records the signal
// state the tool was started with (mask; which signals were ignored), catches
// the stop signals that were not ignored at start (a signal ignored at start,
// as under nohup, stays ignored and gets no handler) and ignores SIGPIPE.
void installSignalHandling();

// 0, or the stop signal that arrived first.
int pendingInterruption();

// What a child must start with to have the tool's starting signal state: the
// starting mask, and the signals the tool changed for its own sake back at
// their default.
struct ChildSignalState {
  sigset_t mask;
  sigset_t setToDefault;
};
ChildSignalState childSignalState();

// The stop signals that the tool catches (for blocking and waiting on them).
sigset_t caughtStopSignals();

// Ends the process by the signal: default action restored, signal unblocked
// and raised; exits with 128 + signal should it survive that.
[[noreturn]] void endBySignal(int signal);
