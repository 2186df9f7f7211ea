#include "project_scaffolders.h"

#include <string>

#include "console.h"
#include "signals.h"

int runCommands(const std::vector<Command>& commands) {
  int failed = 0;
  for (const Command& command : commands) {
    CommandResult result = execCommand(command);
    if (result.interruptedBy != 0) break;  // the caller stops, main ends the run
    if (!result.succeeded) ++failed;
  }
  return failed;
}

Outcome finishWebProject(int failedCommands, std::string_view successLine) {
  if (failedCommands == 0) {
    sayLine(successLine);
    return {};
  }
  sayLine("Das Projekt wurde mit Fehlern erstellt: " + std::to_string(failedCommands) +
          (failedCommands == 1 ? " Befehl ist fehlgeschlagen." : " Befehle sind fehlgeschlagen."));
  return Outcome{1, std::nullopt};
}
