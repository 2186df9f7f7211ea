#pragma once

#include <string_view>

namespace textbausteine {

// docker-compose.yml of the small web kind: one service on the external
// network Backend, published by Traefik under <name>.example.com (the
// reserved documentation domain, for the user to replace). The image is built
// from the project root, where the Dockerfile and its sources are, and named
// after the project, so that it can be tagged and pushed; no fixed container
// name, so that the service scales and two checkouts do not collide. node
// runs as PID 1 there, and PID 1 reaps no orphaned processes: init puts a
// small init in front of it, which also passes the stop signal on. No
// "version": Compose reads the file by its own current format either way.
//
// Traefik adds HSTS (a year, the subdomains of the project's host included,
// no preload list: that is the domain owner's decision and hard to undo) and
// compresses what the server sends uncompressed. The stop grace period
// leaves the server's own 8 s deadline time to end, and the logs rotate.
inline constexpr std::string_view DockerComposeTemplate = R"TEXT(
services:
  "{{.DirName}}":
    build:
      context: "."
      dockerfile: "Dockerfile"
    image: "{{.DirName}}"
    restart: "unless-stopped"
    init: true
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
      - "traefik.http.services.{{.DirName}}.loadbalancer.server.port={{.BackendPort}}"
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
