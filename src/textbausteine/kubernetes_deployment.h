#pragma once

#include <string_view>

namespace textbausteine {

// deploy/kubernetes/deployment.yaml of the small web kind: two replicas of the
// image, replaced one at a time without ever running fewer (maxUnavailable
// 0), probed where the server answers 200 once it serves (the site's /, as
// the image's HEALTHCHECK), and stopped so that no request is lost: the pod
// leaves the Service's endpoints during the preStop pause, then node gets
// SIGTERM and closes within its own deadline, all inside the grace period.
// The security context meets the Pod Security Standard "restricted"; the
// server writes nowhere, so the root file system is read-only without a
// writable volume. Requests and limits fit the compiled backend's footprint,
// measured with NODE_ENV=production: its resident memory idle and after
// ten seconds of 32 keep-alive clients, which saturate its one core.
inline constexpr std::string_view SmallWebProjectDeploymentTemplate = R"TEXT(apiVersion: apps/v1
kind: Deployment
metadata:
  name: {{.DirName}}
  labels:
    app.kubernetes.io/name: {{.DirName}}
spec:
  replicas: 2
  selector:
    matchLabels:
      app.kubernetes.io/name: {{.DirName}}
  # Ein neuer Pod ist bereit, bevor ein alter geht: nie weniger als zwei
  strategy:
    type: RollingUpdate
    rollingUpdate:
      maxUnavailable: 0
      maxSurge: 1
  template:
    metadata:
      labels:
        app.kubernetes.io/name: {{.DirName}}
    spec:
      automountServiceAccountToken: false
      # preStop-Pause (5 s), dann SIGTERM: der Server schließt binnen 8 s
      terminationGracePeriodSeconds: 20
      securityContext:
        runAsNonRoot: true
        runAsUser: 1000
        runAsGroup: 1000
        seccompProfile:
          type: RuntimeDefault
      containers:
        - name: app
          image: {{.DirName}}
          ports:
            - name: http
              containerPort: {{.BackendPort}}
          envFrom:
            - configMapRef:
                name: {{.DirName}}-config
            - secretRef:
                name: {{.DirName}}-secret
          # Gemessen: 58–63 MiB im Leerlauf, höchstens 122 MiB bei voller Last
          # auf einem Kern (express etwa 4800, fastify 8600 Anfragen je Sekunde)
          resources:
            requests:
              cpu: 100m
              memory: 128Mi
            limits:
              cpu: "1"
              memory: 256Mi
          securityContext:
            allowPrivilegeEscalation: false
            readOnlyRootFilesystem: true
            capabilities:
              drop:
                - ALL
          startupProbe:
            httpGet:
              path: /
              port: http
            periodSeconds: 2
            timeoutSeconds: 2
            failureThreshold: 30
          readinessProbe:
            httpGet:
              path: /
              port: http
            periodSeconds: 5
            timeoutSeconds: 2
            failureThreshold: 2
          livenessProbe:
            httpGet:
              path: /
              port: http
            periodSeconds: 10
            timeoutSeconds: 2
            failureThreshold: 3
          lifecycle:
            # Der Pod verlässt die Endpunkte des Service, bevor SIGTERM kommt
            preStop:
              sleep:
                seconds: 5
)TEXT";

// deploy/kubernetes/deployment.yaml of the medium kind: one pod holds nginx
// and the backend, each from its target of the project's Dockerfile; they
// share the pod's loopback, so nginx proxies to 127.0.0.1 as in the compose
// image, and the backend is reached from nowhere else. nginx runs
// unprivileged on 8080 (the Service maps the project's nginx port to it) and
// writes only its caches and pid file, each on an emptyDir. The kubelet
// cannot reach a server on the pod's loopback, so the backend's probes ask
// its own API route through nginx's port, by its number (the kubelet looks a
// probe's port name up among its own container's ports only). nginx's image stops it with
// SIGQUIT, its graceful stop; node gets SIGTERM.
inline constexpr std::string_view MediumProjectDeploymentTemplate = R"TEXT(apiVersion: apps/v1
kind: Deployment
metadata:
  name: {{.DirName}}
  labels:
    app.kubernetes.io/name: {{.DirName}}
spec:
  replicas: 2
  selector:
    matchLabels:
      app.kubernetes.io/name: {{.DirName}}
  # Ein neuer Pod ist bereit, bevor ein alter geht: nie weniger als zwei
  strategy:
    type: RollingUpdate
    rollingUpdate:
      maxUnavailable: 0
      maxSurge: 1
  template:
    metadata:
      labels:
        app.kubernetes.io/name: {{.DirName}}
    spec:
      automountServiceAccountToken: false
      # preStop-Pause (5 s), dann das Stoppsignal: beide schließen binnen 8 s
      terminationGracePeriodSeconds: 20
      securityContext:
        runAsNonRoot: true
        seccompProfile:
          type: RuntimeDefault
      containers:
        - name: nginx
          image: {{.DirName}}-nginx
          ports:
            - name: http
              containerPort: 8080
          resources:
            requests:
              cpu: 20m
              memory: 32Mi
            limits:
              cpu: 250m
              memory: 64Mi
          securityContext:
            runAsUser: 101
            runAsGroup: 101
            allowPrivilegeEscalation: false
            readOnlyRootFilesystem: true
            capabilities:
              drop:
                - ALL
          startupProbe:
            httpGet:
              path: /
              port: http
            periodSeconds: 2
            timeoutSeconds: 2
            failureThreshold: 30
          readinessProbe:
            httpGet:
              path: /
              port: http
            periodSeconds: 5
            timeoutSeconds: 2
            failureThreshold: 2
          livenessProbe:
            httpGet:
              path: /
              port: http
            periodSeconds: 10
            timeoutSeconds: 2
            failureThreshold: 3
          lifecycle:
            # Der Pod verlässt die Endpunkte des Service, bevor nginx stoppt
            preStop:
              sleep:
                seconds: 5
          volumeMounts:
            - name: nginx-cache
              mountPath: /var/cache/nginx
            - name: nginx-run
              mountPath: /run
        - name: backend
          image: {{.DirName}}-backend
          envFrom:
            - configMapRef:
                name: {{.DirName}}-config
            - secretRef:
                name: {{.DirName}}-secret
          # Gemessen: 58–63 MiB im Leerlauf, höchstens 122 MiB bei voller Last
          # auf einem Kern (express etwa 4800, fastify 8600 Anfragen je Sekunde)
          resources:
            requests:
              cpu: 100m
              memory: 128Mi
            limits:
              cpu: "1"
              memory: 256Mi
          securityContext:
            runAsUser: 10001
            runAsGroup: 10001
            allowPrivilegeEscalation: false
            readOnlyRootFilesystem: true
            capabilities:
              drop:
                - ALL
          # Über nginx, auf dessen Port im Pod (ein benannter Port gälte nur
          # für die Ports dieses Containers): das Backend hört nur auf 127.0.0.1
          startupProbe:
            httpGet:
              path: /api/hello
              port: 8080
            periodSeconds: 2
            timeoutSeconds: 2
            failureThreshold: 30
          readinessProbe:
            httpGet:
              path: /api/hello
              port: 8080
            periodSeconds: 5
            timeoutSeconds: 2
            failureThreshold: 2
          livenessProbe:
            httpGet:
              path: /api/hello
              port: 8080
            periodSeconds: 10
            timeoutSeconds: 2
            failureThreshold: 3
          lifecycle:
            preStop:
              sleep:
                seconds: 5
      volumes:
        - name: nginx-cache
          emptyDir: {}
        - name: nginx-run
          emptyDir: {}
)TEXT";

}  // namespace textbausteine
