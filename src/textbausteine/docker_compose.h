#pragma once

#include <string_view>

namespace textbausteine {

// docker-compose.yml of the small web kind: one service on the external
// network Backend, published by Traefik under <name>.example.com (the
// reserved documentation domain, for the user to replace). The image is built
// from the project root, where the Dockerfile and its sources are.
inline constexpr std::string_view DockerComposeTemplate = R"TEXT(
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
      - "traefik.http.services.{{.DirName}}.loadbalancer.server.port={{.BackendPort}}"
      - "traefik.http.routers.{{.DirName}}.service={{.DirName}}"
      - "traefik.http.routers.{{.DirName}}.tls.certresolver=myresolver"
networks:
  Backend:
    external: true
)TEXT";

}  // namespace textbausteine
