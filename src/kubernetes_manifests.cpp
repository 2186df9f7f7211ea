#include "kubernetes_manifests.h"

#include <string>

#include "messages.h"
#include "node_tools.h"
#include "shell_words.h"
#include "textbausteine/kubernetes_deployment.h"
#include "textbausteine/kubernetes_kustomization.h"
#include "textbausteine/kubernetes_resources.h"

namespace {

constexpr const char* directory = "deploy/kubernetes";

bool wanted(const Config& config) { return config.Deploy == "kubernetes"; }

bool medium(const Config& config) { return config.NginxPort != 0; }

std::string file(const char* name) { return std::string(directory) + "/" + name; }

// Where the images go, as kustomization.yaml names them for the user to
// change once: a target of the Dockerfile (empty: its last stage) and the
// image name.
struct Image {
  std::string target;
  std::string name;
};

std::vector<Image> images(const Config& config) {
  const std::string registry = "registry.example.com/" + config.DirName;
  if (!medium(config)) return {{"", registry + ":latest"}};
  return {{"nginx", registry + "-nginx:latest"}, {"backend", registry + "-backend:latest"}};
}

}  // namespace

std::vector<Step> kubernetesSteps(const Config& config, const std::shared_ptr<const TemplateFields>& data) {
  if (!wanted(config)) return {};
  const bool b = medium(config);
  return {
      DirectoryStep{directory, DirectoryStep::Rule::ExitOne,
                    tr("Fehler beim Erstellen des Verzeichnisses deploy/kubernetes: %s"), ""},
      projectFile(file("kustomization.yaml"),
                  b ? textbausteine::MediumProjectKustomizationTemplate
                    : textbausteine::SmallWebProjectKustomizationTemplate,
                  data),
      projectFile(file("deployment.yaml"),
                  b ? textbausteine::MediumProjectDeploymentTemplate : textbausteine::SmallWebProjectDeploymentTemplate,
                  data),
      projectFile(file("service.yaml"), textbausteine::KubernetesServiceTemplate, data),
      projectFile(file("ingress.yaml"), textbausteine::KubernetesIngressTemplate, data),
      projectFile(file("poddisruptionbudget.yaml"), textbausteine::KubernetesPodDisruptionBudgetTemplate, data),
      projectFile(file("horizontalpodautoscaler.yaml"), textbausteine::KubernetesHorizontalPodAutoscalerTemplate,
                  data),
      // The user's secrets: never replaced.
      fileIfMissing(file(".env"), textbausteine::KubernetesSecretEnvTemplate, data,
                    tr("Fehler beim Schreiben von deploy/kubernetes/.env: %s")),
  };
}

std::vector<std::string> kubernetesDirectories(const Config& config) {
  if (!wanted(config)) return {};
  return {"deploy", directory};
}

std::vector<NextStep> kubernetesNextSteps(const Config& config) {
  if (!wanted(config)) return {};
  std::vector<NextStep> steps;
  for (const Image& image : images(config)) {
    const std::string label = image.target.empty() ? tr("Image bauen und pushen")
                                                   : tr("Image %s bauen und pushen", {image.target});
    steps.push_back({label,
                     commandLine(imageBuildCommand(image.name, image.target)) + " && " +
                         commandLine(imagePushCommand(image.name)),
                     ""});
  }
  steps.push_back(commandNextStep(tr("Auf Kubernetes anwenden"), kubernetesApplyCommand(directory)));
  return steps;
}
