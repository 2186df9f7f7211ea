#include "console.h"
#include "node_tools.h"
#include "project_scaffolders.h"

Outcome initializeReactNativeProject() {
  sayLine("Initialisiere ein neues React Native Projekt...");
  // The React Native tool lays the app out itself; a failed run is no app.
  if (!execCommand(reactNativeCommand()).succeeded) return Outcome{1, std::nullopt};
  return {};
}
