#pragma once

#include <string_view>

namespace textbausteine {

// Dockerfile of the medium kind, built from the project root: builds the
// React frontend and the backend (each copying its package files before its
// sources, so that a change of the sources reuses the installed
// dependencies), installs the backend's production dependencies in a stage
// of their own, and serves the frontend build with nginx, which forwards
// "/api" to the backend in the same container. The final stage is nginx's
// image with the node binary of the Node stages, so that the backend runs on
// the major it was built and resolved with. Its site (nginx/default.conf)
// and its start script (docker/start.sh) are files of the project. The two
// frontends differ in where their build lands (FrontendBuildDir). Two
// further targets build the backend and nginx as images of their own, for
// the two containers of a Kubernetes pod (--target backend, --target nginx);
// the last stage, which docker build and compose take by default, is the
// one image that runs both.
inline constexpr std::string_view MediumProjectDockerfileTemplate = R"TEXT(# Build-Phase: React-Frontend
FROM {{.NodeImage}} AS frontend-build
WORKDIR /usr/src/app/frontend
{{.ManagerSetup}}# Erst die Paketdateien: die Abhängigkeiten werden nur neu installiert, wenn sie sich ändern
COPY frontend/package.json {{.FrontendPackageFiles}} ./
RUN {{.FrozenInstall}}
COPY frontend ./
# create-react-app legt sonst Source Maps mit dem Quelltext in den Build; Vite baut ohne Einstellung keine
ENV GENERATE_SOURCEMAP=false
RUN {{.RunBuild}}

# Build-Phase: Backend, mit dem TypeScript des Projekts
FROM {{.NodeImage}} AS backend-build
WORKDIR /usr/src/app/backend
{{.ManagerSetup}}COPY backend/package.json {{.BackendPackageFiles}} ./
RUN {{.FrozenInstall}}
COPY backend ./
RUN {{.RunBuild}}

# Abhängigkeiten des Backends für den Betrieb, ohne die Entwicklungswerkzeuge
FROM {{.NodeImage}} AS backend-dependencies
WORKDIR /usr/src/app/backend
{{.ManagerSetup}}COPY backend/package.json {{.BackendPackageFiles}} ./
RUN {{.ProductionInstall}}

# Für Kubernetes (docker build --target backend): das Backend allein, als
# Container neben nginx im selben Pod; es läuft als Benutzer 10001
FROM {{.NodeImage}} AS backend
ENV NODE_ENV=production
WORKDIR /usr/src/app/backend
COPY --from=backend-dependencies /usr/src/app/backend/node_modules ./node_modules
COPY --from=backend-build /usr/src/app/backend/dist ./dist
USER 10001:10001
CMD ["node", "dist/index.js"]

# Für Kubernetes (docker build --target nginx): nginx allein, ohne root auf
# Port 8080, auf den der Service den nginx-Port des Projekts abbildet; das
# Stoppsignal des nginx-Images (SIGQUIT) beendet es geordnet
FROM {{.NginxImage}} AS nginx
COPY --from=frontend-build /usr/src/app/frontend/{{.FrontendBuildDir}} /var/www/html
COPY nginx/default.conf /etc/nginx/conf.d/default.conf
RUN sed -i 's/^\(\s*listen\s\+\){{.NginxPort}};/\18080;/' /etc/nginx/conf.d/default.conf
USER 101:101
EXPOSE 8080
# Nach dem Stoppsignal höchstens 8 s für laufende Anfragen, wie im Compose-Image
CMD ["nginx", "-g", "daemon off; worker_shutdown_timeout 8s;"]

# Produktionsphase: nginx liefert das Frontend aus und leitet /api an das Backend weiter
FROM {{.NginxImage}}
ENV NODE_ENV=production
# node aus der Build-Phase braucht libatomic; das Backend bekommt einen eigenen Benutzer
RUN apt-get update \
 && apt-get install -y --no-install-recommends libatomic1 \
 && rm -rf /var/lib/apt/lists/* \
 && groupadd --system --gid 10001 backend \
 && useradd --system --uid 10001 --gid backend --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin backend
# Dasselbe Node.js, mit dem das Backend gebaut wurde
COPY --from=backend-build /usr/local/bin/node /usr/local/bin/node
# React-Build und nginx-Konfiguration
COPY --from=frontend-build /usr/src/app/frontend/{{.FrontendBuildDir}} /var/www/html
COPY nginx/default.conf /etc/nginx/conf.d/default.conf
WORKDIR /usr/src/app
# Abhängigkeiten und kompilierte Dateien des Backends; sie gehören root, das Backend kann sie nur lesen
COPY --from=backend-dependencies /usr/src/app/backend/node_modules ./backend/node_modules
COPY --from=backend-build /usr/src/app/backend/dist ./backend/dist
COPY docker/start.sh ./start.sh
EXPOSE {{.NginxPort}}
# Gesund, solange das Backend seine API-Route über nginx mit 200 beantwortet
# (dieselbe Stelle wie die Proben des Kubernetes-Manifests)
HEALTHCHECK --interval=30s --timeout=5s --start-period=10s --retries=3 \
  CMD ["node", "-e", "fetch('http://127.0.0.1:{{.NginxPort}}/api/hello').then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))"]

# Startkommando in Exec-Form: das Skript ist PID 1 (der Einstiegspunkt des
# nginx-Images führt jedes andere Kommando als nginx unverändert aus), startet
# nginx und das Backend und gibt das SIGTERM von docker stop an beide weiter
STOPSIGNAL SIGTERM
CMD ["bash", "start.sh"]
)TEXT";

}  // namespace textbausteine
