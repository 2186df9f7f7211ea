#include "medium_project.h"

#include "frontend_edits.h"
#include "messages.h"
#include "node_tools.h"
#include "textbausteine/medium_project_docker_compose.h"
#include "textbausteine/medium_project_dockerfile.h"
#include "textbausteine/medium_project_express_index.h"
#include "textbausteine/medium_project_fastify_index.h"
#include "textbausteine/medium_project_sample_test.h"
#include "textbausteine/medium_project_nginx_conf.h"
#include "textbausteine/medium_project_start_script.h"
#include "textbausteine/medium_project_vite_config.h"
#include "workspace_defaults.h"

Plan initializeMediumProject(const Config& config, const ProjectPlace& place) {
  Plan plan;
  auto add = [&](Step step) { plan.steps.push_back(std::move(step)); };
  auto addAll = [&](std::vector<Step> steps) {
    for (Step& step : steps) add(std::move(step));
  };
  const auto data = sharedFields(config);

  plan.heading = tr("Initialisiere ein mittleres Projekt...");
  // Where the frontend's generator may leave a repository of its own.
  const std::string frontendGit = "frontend/.git";
  // The frontend directory is the generator's: checked with it.
  add(GuardStep{{"backend", "backend/src", "backend/test", ".vscode", "nginx", "docker"}});
  // The generator and every step that works in frontend/ after it form its
  // lane: none of them runs when the generator failed.
  auto inFrontend = [&](auto action) { add(Step{std::move(action), Lane::Frontend}); };
  const bool vite = config.Frontend == "vite";
  if (vite) {
    ViteFrontendCommands frontend = mediumProjectViteCommands();
    inFrontend(GeneratorStep{std::move(frontend.generator), "create-vite", "frontend", Lane::Frontend, "",
                             frontendLabel(), FetchConsent{npmConfigYesCommand(), "create-vite"}});
    for (Command& command : frontend.installs) inFrontend(CommandStep{std::move(command), frontendLabel(), std::nullopt});
  } else {
    MediumFrontendCommands frontend = mediumProjectFrontendCommands();
    inFrontend(GeneratorStep{std::move(frontend.generator), "create-react-app", "frontend", Lane::Frontend,
                             frontendGit, frontendLabel(), FetchConsent{npmConfigYesCommand(), "create-react-app"}});
    inFrontend(RemoveGitStep{std::move(frontend.removeGit), frontendGit, frontendLabel()});
    inFrontend(CommandStep{std::move(frontend.install), frontendLabel(), std::nullopt});
  }
  // The generator's files made into the project's PWA.
  for (TextEditStep& edit : vite ? viteEdits(config.DirName) : createReactAppEdits(config.DirName)) {
    inFrontend(std::move(edit));
  }

  // Vite's configuration file carries the development port and the proxy,
  // which create-react-app takes from package.json; create-vite's own is a
  // stub and is replaced.
  if (vite) {
    inFrontend(projectFile("frontend/vite.config.ts", textbausteine::MediumProjectViteConfigTemplate, data));
  } else {
    inFrontend(PackageJsonStep{"./frontend", config.BackendPort, config.FrontendPort});
  }

  // The backend's lane, which runs beside the frontend's: it works in
  // backend/ alone.
  auto inBackend = [&](Step step) {
    step.lane = Lane::Backend;
    add(std::move(step));
  };
  inBackend(DirectoryStep{"backend/src", DirectoryStep::Rule::ExitOne,
                          tr("Fehler beim Erstellen des Backend-Verzeichnisses: %s"), ""});
  for (Step& step : backendSetup(config.ServerChoice, false, data)) inBackend(std::move(step));
  inBackend(projectFile("backend/src/index.ts",
                        config.ServerChoice == "express" ? textbausteine::MediumProjectExpressIndexTemplate
                                                         : textbausteine::MediumProjectFastifyIndexTemplate,
                        data));
  for (Step& step : sampleTest(textbausteine::MediumProjectSampleTestTemplate, data)) inBackend(std::move(step));

  // What names both comes after both lanes.
  add(projectFile("docker-compose.yml", textbausteine::MediumProjectDockerComposeTemplate, data));
  add(projectFile("Dockerfile", textbausteine::MediumProjectDockerfileTemplate, data));
  // The image's nginx site and start script, which the Dockerfile copies in.
  add(DirectoryStep{"nginx", DirectoryStep::Rule::ExitOne, tr("Fehler beim Erstellen des Verzeichnisses nginx: %s"),
                    ""});
  add(projectFile("nginx/default.conf", textbausteine::MediumProjectNginxConfTemplate, data));
  add(DirectoryStep{"docker", DirectoryStep::Rule::ExitOne, tr("Fehler beim Erstellen des Verzeichnisses docker: %s"),
                    ""});
  add(projectFile("docker/start.sh", textbausteine::MediumProjectStartScriptTemplate, data));

  addAll(copy_default_files(editorPorts(config), place.absoluteDir));
  // The generator's own repository is gone by now, unless it was the user's.
  if (config.Git) add(repositoryStep({frontendGit}));

  plan.successLine = tr("Mittleres Projekt erfolgreich initialisiert.");
  plan.nextSteps = nextStepLines(
      place, {
                 commandNextStep(tr("Backend starten"), startBackendCommand()),
                 {tr("Backend-API"), "http://localhost:" + std::to_string(config.BackendPort) + "/api/hello",
                  std::nullopt},
                 commandNextStep(tr("Frontend starten"), startFrontendCommand(config.Frontend)),
                 {tr("Im Browser öffnen"), "http://localhost:" + std::to_string(config.FrontendPort) + "/",
                  std::nullopt},
                 {tr("Netzwerk, einmalig"), "docker network create Backend", std::nullopt},
                 {tr("Container starten"), "docker compose up --build", ""},
             });
  return plan;
}
