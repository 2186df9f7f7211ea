// Stand-ins for the pieces being built on the safe-files and signals
// branches; removed when they are merged.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "file_system.h"
#include "signals.h"

void installSignalHandling() {}
int pendingInterruption() { return 0; }
[[noreturn]] void endBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  ::_exit(128 + signal);
}
bool outputWasLost() { return false; }
