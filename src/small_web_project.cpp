#include "small_web_project.h"

#include "kubernetes_manifests.h"
#include "messages.h"
#include "node_tools.h"
#include "textbausteine/backend_env_example.h"
#include "textbausteine/docker_compose.h"
#include "textbausteine/small_web_project_dockerfile.h"
#include "textbausteine/small_web_project_express_index.h"
#include "textbausteine/small_web_project_fastify_index.h"
#include "textbausteine/small_web_project_index_html.h"
#include "textbausteine/small_web_project_readme.h"
#include "textbausteine/small_web_project_sample_test.h"
#include "workspace_defaults.h"

Plan initializeSmallWebProject(const Config& config, const ProjectPlace& place) {
  Plan plan;
  auto add = [&](Step step) { plan.steps.push_back(std::move(step)); };
  auto addAll = [&](std::vector<Step> steps) {
    for (Step& step : steps) add(std::move(step));
  };
  const auto data = sharedFields(config);

  plan.heading = tr("Initialisiere ein kleines Webprojekt...");
  GuardStep guard{{"backend", "backend/src", "backend/src/static", "backend/test", ".vscode"}};
  for (std::string& directory : kubernetesDirectories(config)) guard.directories.push_back(std::move(directory));
  add(std::move(guard));
  add(DirectoryStep{"backend/src/static", DirectoryStep::Rule::ExitOne,
                    tr("Fehler beim Erstellen des statischen Verzeichnisses: %s"), ""});
  addAll(backendSetup(config, true, data));
  add(projectFile("backend/src/index.ts",
                  config.ServerChoice == "express" ? textbausteine::SmallWebProjectExpressIndexTemplate
                                                   : textbausteine::SmallWebProjectFastifyIndexTemplate,
                  data));
  add(projectFile("Dockerfile", textbausteine::SmallWebProjectDockerfileTemplate, data));
  add(projectFile("docker-compose.yml", textbausteine::DockerComposeTemplate, data));
  addAll(kubernetesSteps(config, data));

  // A fresh project answers GET / with a page of its own, not with a 404.
  add(fileIfMissing("backend/src/static/index.html", textbausteine::SmallWebProjectIndexHtmlTemplate, data,
                    tr("Fehler beim Schreiben der ersten Seite: %s")));
  // Its style, a file of its own: the server's security policy allows no inline style.
  add(fileIfMissing("backend/src/static/style.css", textbausteine::SmallWebProjectStyleCssTemplate, data,
                    tr("Fehler beim Schreiben der ersten Seite: %s")));
  addAll(sampleTest(textbausteine::SmallWebProjectSampleTestTemplate, data));
  // What a teammate reads first, and the settings the backend's .env takes.
  add(fileIfMissing("README.md", textbausteine::SmallWebProjectReadmeTemplate, data,
                    tr("Fehler beim Schreiben von README.md: %s")));
  add(fileIfMissing("backend/.env.example", textbausteine::BackendEnvExampleTemplate, data,
                    tr("Fehler beim Schreiben von backend/.env.example: %s")));

  addAll(copy_default_files(editorPorts(config), place.absoluteDir));
  if (config.Git) add(repositoryStep(place, {}));

  plan.successLine = config.Install ? tr("Kleines Webprojekt erfolgreich initialisiert.")
                                     : tr("Kleines Webprojekt initialisiert, ohne die Abhängigkeiten zu installieren.");
  const std::string port = std::to_string(config.BackendPort);
  std::vector<NextStep> next = installNextSteps(config, {{tr("Abhängigkeiten installieren"), "backend"}});
  next.push_back(commandNextStep(tr("Backend starten"), startBackendCommand(config.Manager)));
  next.push_back({tr("Im Browser öffnen"), "http://localhost:" + port + "/", std::nullopt});
  for (NextStep& step : kubernetesNextSteps(config)) next.push_back(std::move(step));
  plan.nextSteps = nextStepLines(place, next);
  return plan;
}
