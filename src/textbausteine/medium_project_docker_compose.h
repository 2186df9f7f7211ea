#pragma once

#include <string_view>

namespace textbausteine {

// docker-compose.yml of the medium kind: as the small kind's, but Traefik
// sends the traffic to nginx, which serves the frontend and forwards "/api".
inline constexpr std::string_view MediumProjectDockerComposeTemplate = R"TEXT(
version: "3.3"
services:
  "{{.DirName}}":
    build:
      context: "."
      dockerfile: "Dockerfile"
    container_name: "{{.DirName}}_container"
    restart: "unless-stopped"
    networks:
      - "Backend"
    labels:
      - "traefik.enable=true"
      - "traefik.http.routers.{{.DirName}}.rule=Host(`{{.DirName}}.example.com`)"
      - "traefik.http.routers.{{.DirName}}.entrypoints=websecure,publicwebsecure"
      - "traefik.http.services.{{.DirName}}.loadbalancer.server.port={{.NginxPort}}"
      - "traefik.http.routers.{{.DirName}}.service={{.DirName}}"
      - "traefik.http.routers.{{.DirName}}.tls.certresolver=myresolver"
networks:
  Backend:
    external: true
)TEXT";

}  // namespace textbausteine
