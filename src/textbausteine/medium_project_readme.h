#pragma once

#include <string_view>

namespace textbausteine {

// README.md of the medium project: what a teammate reads first, in the
// language of the project's own tests. FrontendName and FrontendStartCommand
// say which of the two frontends it has.
inline constexpr std::string_view MediumProjectReadmeTemplate = R"TEXT(# {{.DirName}}

Eine Web-App: eine React-PWA, angelegt mit {{.FrontendName}}, in `frontend/` und eine
TypeScript-API mit {{.ServerChoice}} in `backend/`. Im Image liefert nginx die gebaute
App aus und reicht `/api/` an das Backend weiter; der Container läuft hinter
Traefik.

## Entwickeln

Das Backend und der Entwicklungsserver des Frontends, jedes in einem eigenen
Terminal:

```sh
cd backend
{{.InstallCommand}}
{{.BackendStartCommand}}
```

```sh
cd frontend
{{.InstallCommand}}
{{.FrontendStartCommand}}
```

Die App ist dann unter http://localhost:{{.FrontendPort}}/ zu sehen; der Entwicklungsserver
reicht `/api` an das Backend weiter (http://localhost:{{.BackendPort}}/api/hello). Die
Einstellungen des Backends: `backend/.env.example` nach `backend/.env` kopieren
(Git und das Image lassen `.env` aus) und die Kopie anpassen.

In VS Code tun die Tasks „Start Backend“, „Start Frontend“, „Lint Backend“
und „Docker Build“ und die Debug-Konfigurationen dasselbe (`.vscode/`).

## Testen und prüfen

```sh
cd backend
{{.TestCommand}}
{{.LintCommand}}
```

## Bauen und starten

```sh
cd frontend
{{.RunBuild}}
```

schreibt die App nach `frontend/{{.FrontendBuildDir}}`; `{{.RunBuild}}` in `backend/` übersetzt
die API nach `backend/dist`. Das Image baut beides selbst und wird gestartet,
wie es ausgeliefert wird:

```sh
docker build -t {{.DirName}} .
docker run --rm -p {{.NginxPort}}:{{.NginxPort}} {{.DirName}}
```

Mit Traefik auf dem Rechner (die Compose-Datei erwartet sein externes Netz
`Backend`):

```sh
docker network create Backend
docker compose up --build
```

## Ports

| Port | Was dort lauscht |
| ---- | ---------------- |
| {{.FrontendPort}} | der Entwicklungsserver des Frontends |
| {{.BackendPort}} | das Backend, in der Entwicklung und im Image hinter nginx |
| {{.NginxPort}} | nginx im Image: die App und `/api/` (was Traefik erreicht) |

## Wo was liegt

- `frontend/`: die App, ihre Quellen in `frontend/src/`
- `backend/src/index.ts`: die API; `backend/test/`: die Tests, die `{{.TestCommand}}` ausführt
- `Dockerfile`, `.dockerignore`: das Image; `nginx/default.conf`: seine
  nginx-Site; `docker/start.sh`: sein Startskript, das nginx und das Backend startet
- `docker-compose.yml`: der Dienst hinter Traefik; die Host-Regel seines
  Routers (`{{.DirName}}.example.com`) ist durch den echten Hostnamen zu ersetzen
- `.vscode/tasks.json`, `.vscode/launch.json`: die Tasks und
  Debug-Konfigurationen des Editors
)TEXT";

}  // namespace textbausteine
