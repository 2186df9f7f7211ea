#pragma once

#include <string_view>

namespace textbausteine {

// README.md of the small web project: what a teammate reads first.
inline constexpr std::string_view SmallWebProjectReadmeTemplate = R"TEXT(# {{.DirName}}

A web service: a TypeScript backend on {{.ServerChoice}} that answers on one port
and serves the pages in `backend/src/static` itself. It runs in one container
behind Traefik.

## Develop

```sh
cd backend
npm install
{{.BackendStartCommand}}
```

The backend then answers on http://localhost:{{.BackendPort}}/ and restarts when a file
below `backend/src` changes. Its settings: copy `backend/.env.example` to
`backend/.env` (which git and the image leave out) and change the copy.

In VS Code the tasks "Start Backend", "Lint Backend" and "Docker Build" and the
debug configurations do the same (`.vscode/`).

## Test and lint

```sh
cd backend
npm test
npm run lint
```

## Build and run

```sh
cd backend
npm run build
npm start
```

The image, built and run as it is deployed:

```sh
docker build -t {{.DirName}} .
docker run --rm -p {{.BackendPort}}:{{.BackendPort}} {{.DirName}}
```

With Traefik on the machine (the compose file expects its external network
`Backend`):

```sh
docker network create Backend
docker compose up --build
```

## Ports

| Port | What listens there |
| ---- | ------------------ |
| {{.BackendPort}} | the backend, in development and in the image |

## Where things are

- `backend/src/index.ts`: the server; `backend/src/static/`: the pages it serves
- `backend/test/`: the tests `npm test` runs
- `Dockerfile`, `.dockerignore`: the image
- `docker-compose.yml`: the service behind Traefik; its router's host rule
  (`{{.DirName}}.example.com`) is to be changed to the real host name
- `.vscode/tasks.json`, `.vscode/launch.json`: the editor's tasks and debug
  configurations
)TEXT";

}  // namespace textbausteine
