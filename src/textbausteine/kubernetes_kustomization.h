#pragma once

#include <string_view>

namespace textbausteine {

// deploy/kubernetes/kustomization.yaml: the base that `kubectl apply -k
// deploy/kubernetes` applies. The images are named once here (the names the
// Deployment uses are stand-ins that kustomize replaces), the environment the
// backend reads comes from a generated ConfigMap, and the Secret from the
// .env file beside it, which the user fills and git never sees. Generated
// names carry a hash of their content, so a changed setting rolls the pods.
inline constexpr std::string_view SmallWebProjectKustomizationTemplate = R"TEXT(# Angewendet mit: kubectl apply -k deploy/kubernetes
apiVersion: kustomize.config.k8s.io/v1beta1
kind: Kustomization
resources:
  - deployment.yaml
  - service.yaml
  - ingress.yaml
  - poddisruptionbudget.yaml
  - horizontalpodautoscaler.yaml
# Die Umgebung, die das Backend liest
configMapGenerator:
  - name: {{.DirName}}-config
    literals:
      - NODE_ENV=production
      - PORT={{.BackendPort}}
# Geheimnisse als KEY=value-Zeilen in .env (nicht in git, nicht im Image)
secretGenerator:
  - name: {{.DirName}}-secret
    envs:
      - .env
# Wohin das Image gepusht wird: hier einmal einstellen
images:
  - name: {{.DirName}}
    newName: registry.example.com/{{.DirName}}
    newTag: latest
)TEXT";

inline constexpr std::string_view MediumProjectKustomizationTemplate = R"TEXT(# Angewendet mit: kubectl apply -k deploy/kubernetes
apiVersion: kustomize.config.k8s.io/v1beta1
kind: Kustomization
resources:
  - deployment.yaml
  - service.yaml
  - ingress.yaml
  - poddisruptionbudget.yaml
  - horizontalpodautoscaler.yaml
# Die Umgebung, die das Backend liest
configMapGenerator:
  - name: {{.DirName}}-config
    literals:
      - NODE_ENV=production
      - PORT={{.BackendPort}}
# Geheimnisse als KEY=value-Zeilen in .env (nicht in git, nicht im Image)
secretGenerator:
  - name: {{.DirName}}-secret
    envs:
      - .env
# Wohin die Images gepusht werden: hier einmal einstellen
# (gebaut mit docker build --target nginx und --target backend)
images:
  - name: {{.DirName}}-nginx
    newName: registry.example.com/{{.DirName}}-nginx
    newTag: latest
  - name: {{.DirName}}-backend
    newName: registry.example.com/{{.DirName}}-backend
    newTag: latest
)TEXT";

// deploy/kubernetes/.env: the Secret's entries, for the user to fill.
inline constexpr std::string_view KubernetesSecretEnvTemplate = R"TEXT(# Geheimnisse des Backends als KEY=value-Zeilen, eine je Zeile.
# kustomize macht daraus das Secret {{.DirName}}-secret; die Datei bleibt
# außerhalb von git und des Images (.gitignore, .dockerignore).
)TEXT";

}  // namespace textbausteine
