#pragma once

#include <string_view>

namespace textbausteine {

// Dockerfile of the small web kind, built from the project root: compiles the
// backend with the project's own TypeScript (its build script also puts the
// static site into dist/static, where the compiled entry looks for it),
// installs the production dependencies in a stage of their own, and runs
// the result unprivileged (the node image's user by its number, which a
// cluster can verify without reading the image's passwd), with node itself
// as PID 1 so that it gets the stop signal. Each stage copies the package
// files before the sources, so that a change of the sources reuses the
// installed dependencies.
inline constexpr std::string_view SmallWebProjectDockerfileTemplate = R"TEXT(# Build-Phase: das Backend kompilieren
FROM {{.NodeImage}} AS build
WORKDIR /usr/src/app/backend
{{.ManagerSetup}}# Erst die Paketdateien: die Abhängigkeiten werden nur neu installiert, wenn sie sich ändern
COPY backend/package.json {{.BackendPackageFiles}} ./
RUN {{.FrozenInstall}}
# Dann die Quellen; "{{.RunBuild}}" kompiliert mit dem TypeScript des Projekts
# und legt die statischen Dateien nach dist/static
COPY backend ./
RUN {{.RunBuild}}

# Abhängigkeiten für den Betrieb, ohne die Entwicklungswerkzeuge
FROM {{.NodeImage}} AS dependencies
WORKDIR /usr/src/app/backend
{{.ManagerSetup}}COPY backend/package.json {{.BackendPackageFiles}} ./
RUN {{.ProductionInstall}}

# Produktionsphase
FROM {{.NodeImage}}
ENV NODE_ENV=production
WORKDIR /usr/src/app
# Abhängigkeiten und kompilierte Dateien mit den statischen Inhalten; sie
# gehören root, der Server kann sie nur lesen
COPY --from=dependencies /usr/src/app/backend/node_modules ./node_modules
COPY --from=build /usr/src/app/backend/dist ./dist
# Der Server läuft als Benutzer node des Node-Images (1000), nicht als root;
# als Zahl, damit ein Cluster (runAsNonRoot) es prüfen kann
USER 1000:1000
EXPOSE {{.BackendPort}}
# Gesund, solange der Server die Startseite ausliefert
HEALTHCHECK --interval=30s --timeout=5s --start-period=10s --retries=3 \
  CMD ["node", "-e", "fetch('http://127.0.0.1:' + (process.env.PORT || {{.BackendPort}}) + '/').then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))"]

# Startkommando in Exec-Form: node ist PID 1 und bekommt das SIGTERM von
# docker stop selbst; der Server beantwortet noch die laufenden Anfragen
CMD ["node", "dist/index.js"]
)TEXT";

}  // namespace textbausteine
