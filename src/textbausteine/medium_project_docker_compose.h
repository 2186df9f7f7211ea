#pragma once

#include <string_view>

namespace textbausteine {

// docker-compose.yml of the medium kind: as the small kind's, but Traefik
// sends the traffic to nginx, which serves the frontend and forwards "/api".
// The image's start script is PID 1 and waits for its children itself, so
// it needs no init in front of it; when nginx or the backend ends on its
// own, the script ends with an error status and the restart policy starts
// the container again.
inline constexpr std::string_view MediumProjectDockerComposeTemplate = R"TEXT(
services:
  "{{.DirName}}":
    build:
      context: "."
      dockerfile: "Dockerfile"
    image: "{{.DirName}}"
    restart: "unless-stopped"
    stop_grace_period: "10s"
    logging:
      driver: "json-file"
      options:
        max-size: "10m"
        max-file: "3"
    networks:
      - "Backend"
    labels:
      - "traefik.enable=true"
      - "traefik.http.routers.{{.DirName}}.rule=Host(`{{.DirName}}.example.com`)"
      - "traefik.http.routers.{{.DirName}}.entrypoints=websecure,publicwebsecure"
      - "traefik.http.services.{{.DirName}}.loadbalancer.server.port={{.NginxPort}}"
      - "traefik.http.routers.{{.DirName}}.service={{.DirName}}"
      - "traefik.http.routers.{{.DirName}}.tls.certresolver=myresolver"
      - "traefik.http.middlewares.{{.DirName}}-headers.headers.stsSeconds=31536000"
      - "traefik.http.middlewares.{{.DirName}}-headers.headers.stsIncludeSubdomains=true"
      - "traefik.http.middlewares.{{.DirName}}-compress.compress=true"
      - "traefik.http.routers.{{.DirName}}.middlewares={{.DirName}}-headers,{{.DirName}}-compress"
networks:
  Backend:
    external: true
)TEXT";

}  // namespace textbausteine
