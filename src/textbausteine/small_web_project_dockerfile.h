#pragma once

#include <string_view>

namespace textbausteine {

// Dockerfile of the small web kind, built from the project root: compiles the
// backend, then runs it with its dependencies and the static site in the
// layout the compiled script expects (dist/static beside dist/index.js).
inline constexpr std::string_view SmallWebProjectDockerfileTemplate = R"TEXT(# Build-Phase
FROM node:latest AS build
WORKDIR /usr/src/app
# Quellen des Backends kopieren
COPY ./backend ./backend
WORKDIR /usr/src/app/backend
# TypeScript global installieren
RUN npm install -g typescript
# npm-Abhängigkeiten installieren und kompilieren
RUN npm install
RUN tsc

# Produktionsphase
FROM node:latest
WORKDIR /usr/src/app
# Kompilierte Dateien, Abhängigkeiten und die statischen Inhalte kopieren
COPY --from=build /usr/src/app/backend/dist /usr/src/app/dist
COPY --from=build /usr/src/app/backend/node_modules /usr/src/app/node_modules
COPY --from=build /usr/src/app/backend/src/static /usr/src/app/dist/static
EXPOSE {{.BackendPort}}

# Startkommando
CMD ["node", "dist/index.js"]
)TEXT";

}  // namespace textbausteine
