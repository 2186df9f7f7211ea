#include <string>

#include "console.h"
#include "file_system.h"
#include "file_writers.h"
#include "node_tools.h"
#include "package_json.h"
#include "project_scaffolders.h"
#include "signals.h"
#include "textbausteine/backend_ts_config.h"
#include "textbausteine/medium_project_docker_compose.h"
#include "textbausteine/medium_project_dockerfile.h"
#include "textbausteine/medium_project_express_index.h"
#include "textbausteine/medium_project_fastify_index.h"
#include "workspace_defaults.h"

namespace {

struct ProjectFile {
  const char* path;
  std::string_view templateText;
};

}  // namespace

Outcome initializeMediumProject(Config config) {
  sayLine("Initialisiere ein mittleres Projekt...");

  int failedCommands = runCommands(mediumProjectFrontendCommands());
  if (pendingInterruption()) return {};

  if (MaybeError error = makeDirectories("backend/src", 0755)) {
    sayLine("Fehler beim Erstellen des Backend-Verzeichnisses: " + error->text);
    return Outcome{1, std::nullopt};
  }
  failedCommands += runCommands(mediumProjectBackendCommands(config.ServerChoice));
  if (pendingInterruption()) return {};

  const TemplateFields data = templateFields(config);
  const ProjectFile files[] = {
      {"backend/tsconfig.json", textbausteine::BackendTsConfigTemplate},
      {"docker-compose.yml", textbausteine::MediumProjectDockerComposeTemplate},
      {"backend/src/index.ts", config.ServerChoice == "express" ? textbausteine::MediumProjectExpressIndexTemplate
                                                                : textbausteine::MediumProjectFastifyIndexTemplate},
      {"Dockerfile", textbausteine::MediumProjectDockerfileTemplate},
  };
  for (const ProjectFile& file : files) {
    if (pendingInterruption()) return {};
    if (MaybeError error = generateFileFromTemplate(file.path, file.templateText, data)) return abortWith(*error);
  }

  if (pendingInterruption()) return {};
  const std::string frontendDir = "./frontend";
  if (MaybeError error = modifyPackageJSONProxy(frontendDir, config.BackendPort)) return abortWith(*error);
  if (MaybeError error = modifyPackageJSONStartScript(frontendDir, config.FrontendPort)) return abortWith(*error);
  if (MaybeError error = modifyPackageJSONPort(frontendDir, config.FrontendPort)) return abortWith(*error);

  if (pendingInterruption()) return {};
  copy_default_files(config.FrontendPort, config.BackendPort);

  return finishWebProject(failedCommands, "Mittleres Projekt erfolgreich initialisiert.");
}
