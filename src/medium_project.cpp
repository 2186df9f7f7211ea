#include "console.h"
#include "project_scaffolders.h"

Outcome initializeMediumProject(Config) {
  sayLine("Mittleres Projekt: noch nicht verfügbar.");
  return {};
}
