#include <cstdio>
#include <string>

#include "console.h"
#include "dialogue.h"
#include "file_system.h"
#include "project_scaffolders.h"
#include "signals.h"

namespace {

Outcome dispatch(const DialogueResult& dialogue) {
  switch (dialogue.option) {
    case 'a':
      return initializeSmallWebProject(dialogue.config);
    case 'b':
      return initializeMediumProject(dialogue.config);
    default:
      return initializeReactNativeProject();
  }
}

// Says on standard error that some of our output never arrived; true when so.
bool reportLostOutput() {
  const int error = outputLostBy();
  if (error == 0) return false;
  writeErr("geruest: Ausgaben gingen verloren: " + describeErrno(error) + "\n");
  return true;
}

// Ends by the signal itself, so that a calling shell sees it and stops too.
[[noreturn]] void endInterrupted(int signal, const std::string& lineStart, const char* consequence) {
  sayLine(lineStart + "Der Lauf wurde durch " + signalName(signal) + " unterbrochen. " + consequence);
  reportLostOutput();
  endBySignal(signal);
}

}  // namespace

int main() {
  installSignalHandling();
  std::optional<DialogueResult> dialogue = runDialogue(stdin);
  // An unanswered prompt left the line open.
  const std::string lineStart = dialogue ? "" : "\n";
  if (int signal = pendingInterruption()) endInterrupted(signal, lineStart, "Es wurde nichts erstellt.");
  if (!dialogue) {
    sayLine(lineStart + inputEndedMessage);
    reportLostOutput();
    return 1;
  }
  Outcome outcome = dispatch(*dialogue);
  if (int signal = pendingInterruption()) endInterrupted(signal, "", "Weitere Schritte werden nicht ausgeführt.");
  if (outcome.panic) writeErr("panic: " + *outcome.panic + "\n");
  const bool lost = reportLostOutput();
  if (outcome.panic) return 2;
  return outcome.exitStatus == 0 && lost ? 1 : outcome.exitStatus;
}
