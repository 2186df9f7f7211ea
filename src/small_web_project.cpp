#include "console.h"
#include "project_scaffolders.h"

Outcome initializeSmallWebProject(Config) {
  sayLine("Kleines Webprojekt: noch nicht verfügbar.");
  return {};
}
