#pragma once

#include <string_view>

namespace textbausteine {

// README.md of the medium project: what a teammate reads first. FrontendName
// and FrontendStartCommand say which of the two frontends it has.
inline constexpr std::string_view MediumProjectReadmeTemplate = R"TEXT(# {{.DirName}}

A web app: a React PWA made with {{.FrontendName}} in `frontend/`, and a TypeScript
API on {{.ServerChoice}} in `backend/`. In the image nginx serves the built app and
passes `/api/` on to the backend; the container runs behind Traefik.

## Develop

The backend and the frontend's development server, each in a terminal of its
own:

```sh
cd backend
npm install
{{.BackendStartCommand}}
```

```sh
cd frontend
npm install
{{.FrontendStartCommand}}
```

The app is then on http://localhost:{{.FrontendPort}}/; the development server passes
`/api` on to the backend on http://localhost:{{.BackendPort}}/api/hello. The backend's
settings: copy `backend/.env.example` to `backend/.env` (which git and the
image leave out) and change the copy.

In VS Code the tasks "Start Backend", "Start Frontend", "Lint Backend" and
"Docker Build" and the debug configurations do the same (`.vscode/`).

## Test and lint

```sh
cd backend
npm test
npm run lint
```

## Build and run

```sh
cd frontend
npm run build
```

writes the app to `frontend/{{.FrontendBuildDir}}`; `npm run build` in `backend/` compiles the
API to `backend/dist`. The image builds both itself, and is run as it is
deployed:

```sh
docker build -t {{.DirName}} .
docker run --rm -p {{.NginxPort}}:{{.NginxPort}} {{.DirName}}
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
| {{.FrontendPort}} | the frontend's development server |
| {{.BackendPort}} | the backend, in development and inside the image behind nginx |
| {{.NginxPort}} | nginx in the image: the app and `/api/` (what Traefik reaches) |

## Where things are

- `frontend/`: the app; `frontend/src/` its sources
- `backend/src/index.ts`: the API; `backend/test/`: the tests `npm test` runs
- `Dockerfile`, `.dockerignore`: the image; `nginx/default.conf`: its nginx
  site; `docker/start.sh`: its start script, which runs nginx and the backend
- `docker-compose.yml`: the service behind Traefik; its router's host rule
  (`{{.DirName}}.example.com`) is to be changed to the real host name
- `.vscode/tasks.json`, `.vscode/launch.json`: the editor's tasks and debug
  configurations
)TEXT";

}  // namespace textbausteine
