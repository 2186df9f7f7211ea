#pragma once

#include <string_view>

namespace textbausteine {

// The manifests both web kinds share: the Service in front of the pods, the
// Ingress that Traefik serves under the host of the compose labels (with the
// same entry points and certificate resolver), a disruption budget that
// keeps one pod through a node drain, and CPU-based scaling from the two
// replicas up. ServicePort is the port the compose file publishes (kind a
// the backend's, kind b nginx's); it leads to the container port named http.
inline constexpr std::string_view KubernetesServiceTemplate = R"TEXT(apiVersion: v1
kind: Service
metadata:
  name: {{.DirName}}
  labels:
    app.kubernetes.io/name: {{.DirName}}
spec:
  selector:
    app.kubernetes.io/name: {{.DirName}}
  ports:
    - name: http
      port: {{.ServicePort}}
      targetPort: http
)TEXT";

inline constexpr std::string_view KubernetesIngressTemplate = R"TEXT(apiVersion: networking.k8s.io/v1
kind: Ingress
metadata:
  name: {{.DirName}}
  labels:
    app.kubernetes.io/name: {{.DirName}}
  annotations:
    traefik.ingress.kubernetes.io/router.entrypoints: websecure,publicwebsecure
    traefik.ingress.kubernetes.io/router.tls: "true"
    traefik.ingress.kubernetes.io/router.tls.certresolver: myresolver
spec:
  ingressClassName: traefik
  rules:
    - host: {{.DirName}}.example.com
      http:
        paths:
          - path: /
            pathType: Prefix
            backend:
              service:
                name: {{.DirName}}
                port:
                  name: http
)TEXT";

inline constexpr std::string_view KubernetesPodDisruptionBudgetTemplate = R"TEXT(apiVersion: policy/v1
kind: PodDisruptionBudget
metadata:
  name: {{.DirName}}
  labels:
    app.kubernetes.io/name: {{.DirName}}
spec:
  minAvailable: 1
  selector:
    matchLabels:
      app.kubernetes.io/name: {{.DirName}}
)TEXT";

inline constexpr std::string_view KubernetesHorizontalPodAutoscalerTemplate = R"TEXT(apiVersion: autoscaling/v2
kind: HorizontalPodAutoscaler
metadata:
  name: {{.DirName}}
  labels:
    app.kubernetes.io/name: {{.DirName}}
spec:
  scaleTargetRef:
    apiVersion: apps/v1
    kind: Deployment
    name: {{.DirName}}
  minReplicas: 2
  maxReplicas: 6
  metrics:
    - type: Resource
      resource:
        name: cpu
        target:
          type: Utilization
          averageUtilization: 70
)TEXT";

}  // namespace textbausteine
