#include <cstdio>
#include <string>

#include "console.h"
#include "dialogue.h"
#include "project_scaffolders.h"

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

}  // namespace

int main() {
  std::optional<DialogueResult> dialogue = runDialogue(stdin);
  if (!dialogue) {
    sayLine(std::string("\n") + inputEndedMessage);  // the prompt left the line open
    return 1;
  }
  Outcome outcome = dispatch(*dialogue);
  if (outcome.panic) {
    writeErr("panic: " + *outcome.panic + "\n");
    return 2;
  }
  return outcome.exitStatus;
}
