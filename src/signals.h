#pragma once

#include <signal.h>
#include <string>

// The stop signals (SIGINT, SIGTERM, SIGHUP) become a flag: a handler only
// records the signal, the caller looks at the flag between steps and passes
// the signal on to a running child. SIGPIPE is ignored, so that a closed
// standard output never ends the tool half-way.

// Called once at the start of main, before anything else: records the signal
// state the tool was started with (mask; which signals were ignored), catches
// the stop signals that were neither ignored nor blocked at start (one that
// was, as under nohup, stays so and gets no handler) and ignores SIGPIPE. The
// handlers do not restart interrupted calls, so that a read waiting for an
// answer returns.
void installSignalHandling();

// 0, or the stop signal that arrived first.
int pendingInterruption();

// Records a stop signal that was taken with the signals blocked (the command
// runner's wait) as if its handler had run; the first one stays. Also the
// handler itself.
void recordInterruption(int signal);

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

// "SIGINT", "SIGTERM", "SIGHUP".
std::string signalName(int signal);

// Ends the process by the signal: default action restored, signal unblocked
// and raised; exits with 128 + signal should it survive that.
[[noreturn]] void endBySignal(int signal);
