#include "medium_project.h"

#include "frontend_edits.h"
#include "kubernetes_manifests.h"
#include "messages.h"
#include "node_tools.h"
#include "textbausteine/backend_env_example.h"
#include "textbausteine/medium_project_docker_compose.h"
#include "textbausteine/medium_project_dockerfile.h"
#include "textbausteine/medium_project_express_index.h"
#include "textbausteine/medium_project_fastify_index.h"
#include "textbausteine/medium_project_sample_test.h"
#include "textbausteine/medium_project_nginx_conf.h"
#include "textbausteine/medium_project_readme.h"
#include "textbausteine/medium_project_setup_proxy.h"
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
  GuardStep guard{{"backend", "backend/src", "backend/test", ".vscode", "nginx", "docker"}};
  for (std::string& directory : kubernetesDirectories(config)) guard.directories.push_back(std::move(directory));
  add(std::move(guard));
  // The generator and every step that works in frontend/ after it form its
  // lane: none of them runs when the generator failed.
  auto inFrontend = [&](Step step) {
    step.lane = Lane::Frontend;
    add(std::move(step));
  };
  const bool vite = config.Frontend == "vite";
  const PackageManager manager = config.Manager;
  if (vite) {
    Command generator = viteGenerator(manager);
    std::optional<FetchConsent> consent = npxConsent(generator, "create-vite");
    inFrontend(
        GeneratorStep{std::move(generator), "create-vite", "frontend", "", frontendLabel(), std::move(consent)});
    for (Step& step : yarnBerryFiles(config, "frontend")) inFrontend(std::move(step));
    // One install: adding the PWA plugin installs create-vite's dependencies
    // with it (create-vite installs nothing itself); --no-install declares
    // the plugin's beside them and leaves the install to the user.
    inFrontend(packageInstall(config, vitePackages(), frontendLabel()));
  } else {
    MediumFrontendCommands frontend = mediumProjectFrontendCommands();
    std::optional<FetchConsent> consent = npxConsent(frontend.generator, "create-react-app");
    inFrontend(GeneratorStep{std::move(frontend.generator), "create-react-app", "frontend", frontendGit,
                             frontendLabel(), std::move(consent)});
    inFrontend(RemoveGitStep{std::move(frontend.removeGit), frontendGit, frontendLabel()});
    // Its npm install gives way to the manager's, which writes its own lock file.
    if (manager != PackageManager::Npm) {
      inFrontend(CommandStep{removeNpmInstall("frontend"), frontendLabel(), std::nullopt});
    }
    for (Step& step : yarnBerryFiles(config, "frontend")) inFrontend(std::move(step));
    if (frontendWantsHoistedLayout(manager, config.Frontend)) {
      inFrontend(managerFile("frontend/.npmrc", pnpmHoistedSettings()));
    }
    inFrontend(packageInstall(config, createReactAppPackages(), frontendLabel()));
    inFrontend(packageInstall(config, setupProxyPackages(), frontendLabel()));
  }
  // The generator's files made into the project's PWA.
  for (TextEditStep& edit : vite ? viteEdits(config.DirName) : createReactAppEdits(config.DirName)) {
    inFrontend(std::move(edit));
  }

  // Vite's configuration file carries the development port and the proxy;
  // create-react-app takes the port from package.json and the proxy from
  // src/setupProxy.js. create-vite's own configuration is a stub and is
  // replaced.
  if (vite) {
    inFrontend(projectFile("frontend/vite.config.ts", textbausteine::MediumProjectViteConfigTemplate, data));
  } else {
    inFrontend(PackageJsonStep{"./frontend", config.FrontendPort});
    inFrontend(projectFile("frontend/src/setupProxy.js", textbausteine::MediumProjectSetupProxyTemplate, data));
  }

  // The backend's lane, which runs beside the frontend's: it works in
  // backend/ alone.
  auto inBackend = [&](Step step) {
    step.lane = Lane::Backend;
    add(std::move(step));
  };
  inBackend(DirectoryStep{"backend/src", DirectoryStep::Rule::ExitOne,
                          tr("Fehler beim Erstellen des Backend-Verzeichnisses: %s"), ""});
  for (Step& step : backendSetup(config, false, data)) inBackend(std::move(step));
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
  addAll(kubernetesSteps(config, data));
  // What a teammate reads first, and the settings the backend's .env takes.
  add(fileIfMissing("README.md", textbausteine::MediumProjectReadmeTemplate, data,
                    tr("Fehler beim Schreiben von README.md: %s")));
  add(fileIfMissing("backend/.env.example", textbausteine::BackendEnvExampleTemplate, data,
                    tr("Fehler beim Schreiben von backend/.env.example: %s")));

  addAll(copy_default_files(editorPorts(config), place.absoluteDir));
  // The generator's own repository is gone by now, unless it was the user's.
  if (config.Git) add(repositoryStep(place, {frontendGit}));

  if (config.Install) {
    plan.successLine = tr("Mittleres Projekt erfolgreich initialisiert.");
  } else if (vite) {
    plan.successLine = tr("Mittleres Projekt initialisiert, ohne die Abhängigkeiten zu installieren.");
  } else if (manager == PackageManager::Npm) {
    // create-react-app has no way to run without installing
    plan.successLine = tr("Mittleres Projekt initialisiert; installiert hat nur create-react-app, das nicht ohne "
                          "Installation läuft (frontend/node_modules).");
  } else {
    plan.successLine = tr("Mittleres Projekt initialisiert, ohne die Abhängigkeiten zu installieren (was "
                          "create-react-app mit npm installiert hatte, ist wieder entfernt).");
  }
  std::vector<NextStep> next =
      installNextSteps(config, {{tr("Backend installieren"), "backend"}, {tr("Frontend installieren"), "frontend"}});
  const std::vector<NextStep> running = {
                 commandNextStep(tr("Backend starten"), startBackendCommand(manager)),
                 {tr("Backend-API"), "http://localhost:" + std::to_string(config.BackendPort) + "/api/hello",
                  std::nullopt},
                 commandNextStep(tr("Frontend starten"), startFrontendCommand(config.Frontend, manager)),
                 {tr("Im Browser öffnen"), "http://localhost:" + std::to_string(config.FrontendPort) + "/",
                  std::nullopt},
                 {tr("Netzwerk, einmalig"), "docker network create Backend", std::nullopt},
                 {tr("Container starten"), "docker compose up --build", ""},
             };
  next.insert(next.end(), running.begin(), running.end());
  for (NextStep& step : kubernetesNextSteps(config)) next.push_back(std::move(step));
  plan.nextSteps = nextStepLines(place, next);
  return plan;
}
