#include <string>
#include <string_view>

#include "console.h"
#include "file_system.h"
#include "file_writers.h"
#include "node_tools.h"
#include "project_scaffolders.h"
#include "signals.h"
#include "textbausteine/backend_ts_config.h"
#include "textbausteine/docker_compose.h"
#include "textbausteine/small_web_project_dockerfile.h"
#include "textbausteine/small_web_project_express_index.h"
#include "textbausteine/small_web_project_fastify_index.h"
#include "workspace_defaults.h"

Outcome initializeSmallWebProject(Config config) {
  sayLine("Initialisiere ein kleines Webprojekt...");

  if (MaybeError error = makeDirectories("backend/src/static", 0755)) {
    sayLine("Fehler beim Erstellen des statischen Verzeichnisses: " + error->text);
    return Outcome{1, std::nullopt};
  }

  const int failedCommands = runCommands(smallWebProjectBackendCommands(config.ServerChoice));
  if (pendingInterruption()) return {};

  struct ProjectFile {
    std::string path;
    std::string_view text;
  };
  const ProjectFile files[] = {
      {"backend/tsconfig.json", textbausteine::BackendTsConfigTemplate},
      {"backend/src/index.ts", config.ServerChoice == "express" ? textbausteine::SmallWebProjectExpressIndexTemplate
                                                                : textbausteine::SmallWebProjectFastifyIndexTemplate},
      {"Dockerfile", textbausteine::SmallWebProjectDockerfileTemplate},
      {"docker-compose.yml", textbausteine::DockerComposeTemplate},
  };
  const TemplateFields data = templateFields(config);
  for (const ProjectFile& file : files) {
    if (pendingInterruption()) return {};
    if (MaybeError error = generateFileFromTemplate(file.path, file.text, data)) return abortWith(*error);
  }

  if (pendingInterruption()) return {};
  copy_default_files(config.FrontendPort, config.BackendPort);
  return finishWebProject(failedCommands, "Kleines Webprojekt erfolgreich initialisiert.");
}
