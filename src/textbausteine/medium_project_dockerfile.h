#pragma once

#include <string_view>

namespace textbausteine {

// Dockerfile of the medium kind, built from the project root: builds the
// React frontend and the backend, then serves the frontend build with nginx,
// which forwards "/api" to the backend in the same container. nginx:latest has
// no Node.js, so the final stage installs Debian's and takes the backend's
// node_modules along. The two frontends differ in where their build lands
// (FrontendBuildDir) and in the files of the PWA that a browser must
// revalidate on every load (NoCacheLocation: create-react-app's
// /service-worker.js; Vite's worker, its registration and the manifest).
inline constexpr std::string_view MediumProjectDockerfileTemplate = R"TEXT(# Build-Phase: React-Frontend
FROM node:latest AS frontend-build
WORKDIR /app
COPY ./frontend ./frontend
WORKDIR /app/frontend
# npm-Abhängigkeiten installieren und die React-App bauen
RUN npm install
RUN npm run build

# Build-Phase: Backend
FROM node:latest AS backend-build
WORKDIR /usr/src/app
COPY ./backend ./backend
WORKDIR /usr/src/app/backend
# TypeScript global installieren
RUN npm install -g typescript
# npm-Abhängigkeiten installieren und kompilieren
RUN npm install
RUN tsc

# Produktionsphase
FROM nginx:latest
# Node.js-Umgebung vorbereiten: das nginx-Image bringt kein Node.js mit
RUN apt-get update && apt-get install -y --no-install-recommends nodejs && rm -rf /var/lib/apt/lists/*
# React-Build kopieren
COPY --from=frontend-build /app/frontend/{{.FrontendBuildDir}} /var/www/html
WORKDIR /usr/src/app
# Kompilierte Dateien und Abhängigkeiten des Backends kopieren
COPY --from=backend-build /usr/src/app/backend/dist /usr/src/app/backend/dist
COPY --from=backend-build /usr/src/app/backend/node_modules /usr/src/app/backend/node_modules
# nginx-Konfiguration erzeugen
RUN echo "server {" > /etc/nginx/conf.d/default.conf && \
    echo "    listen {{.NginxPort}};" >> /etc/nginx/conf.d/default.conf && \
    echo "    root /var/www/html;" >> /etc/nginx/conf.d/default.conf && \
    echo "    index index.html index.htm index.nginx-debian.html;" >> /etc/nginx/conf.d/default.conf && \
    echo "    location / {" >> /etc/nginx/conf.d/default.conf && \
    echo "        if (\$uri = '/index.html') {" >> /etc/nginx/conf.d/default.conf && \
    echo "            add_header Cache-Control no-store always;" >> /etc/nginx/conf.d/default.conf && \
    echo "        }" >> /etc/nginx/conf.d/default.conf && \
    echo "        try_files \$uri \$uri/ /index.html;" >> /etc/nginx/conf.d/default.conf && \
    echo "    }" >> /etc/nginx/conf.d/default.conf && \
    echo "    location {{.NoCacheLocation}} {" >> /etc/nginx/conf.d/default.conf && \
    echo "        add_header Cache-Control \"no-cache\";" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_cache_bypass \$http_pragma;" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_cache_revalidate on;" >> /etc/nginx/conf.d/default.conf && \
    echo "        expires off;" >> /etc/nginx/conf.d/default.conf && \
    echo "        access_log off;" >> /etc/nginx/conf.d/default.conf && \
    echo "    }" >> /etc/nginx/conf.d/default.conf && \
    echo "    location /api {" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_set_header X-Real-IP \$remote_addr;" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_set_header X-NginX-Proxy true;" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_pass http://127.0.0.1:{{.BackendPort}};" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_set_header Host \$http_host;" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_cache_bypass \$http_upgrade;" >> /etc/nginx/conf.d/default.conf && \
    echo "        proxy_redirect off;" >> /etc/nginx/conf.d/default.conf && \
    echo "    }" >> /etc/nginx/conf.d/default.conf && \
    echo "}" >> /etc/nginx/conf.d/default.conf
EXPOSE {{.NginxPort}}

# Startkommando: nginx im Hintergrund, das Backend im Vordergrund
CMD sh -c "nginx -g 'daemon off;' & node backend/dist/index.js"
)TEXT";

}  // namespace textbausteine
