#pragma once

#include <string_view>

namespace textbausteine {

// README.md of the small web project: what a teammate reads first, in the
// language of the project's own page and tests.
inline constexpr std::string_view SmallWebProjectReadmeTemplate = R"TEXT(# {{.DirName}}

Ein Webdienst: ein TypeScript-Backend mit {{.ServerChoice}}, das auf einem Port antwortet
und die Seiten in `backend/src/static` selbst ausliefert. Es läuft in einem
Container hinter Traefik.

## Entwickeln

```sh
cd backend
{{.InstallCommand}}
{{.BackendStartCommand}}
```

Das Backend antwortet dann auf http://localhost:{{.BackendPort}}/ und startet neu, wenn sich
eine Datei unter `backend/src` ändert. Seine Einstellungen: `backend/.env.example`
nach `backend/.env` kopieren (Git und das Image lassen `.env` aus) und die
Kopie anpassen.

In VS Code tun die Tasks „Start Backend“, „Lint Backend“ und „Docker Build“
und die Debug-Konfigurationen dasselbe (`.vscode/`).

## Testen und prüfen

```sh
cd backend
{{.TestCommand}}
{{.LintCommand}}
```

## Bauen und starten

```sh
cd backend
{{.RunBuild}}
{{.StartCommand}}
```

Das Image, gebaut und gestartet, wie es ausgeliefert wird:

```sh
docker build -t {{.DirName}} .
docker run --rm -p {{.BackendPort}}:{{.BackendPort}} {{.DirName}}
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
| {{.BackendPort}} | das Backend, in der Entwicklung und im Image |

## Wo was liegt

- `backend/src/index.ts`: der Server; `backend/src/static/`: die Seiten, die er ausliefert
- `backend/test/`: die Tests, die `{{.TestCommand}}` ausführt
- `Dockerfile`, `.dockerignore`: das Image
- `docker-compose.yml`: der Dienst hinter Traefik; die Host-Regel seines
  Routers (`{{.DirName}}.example.com`) ist durch den echten Hostnamen zu ersetzen
- `.vscode/tasks.json`, `.vscode/launch.json`: die Tasks und
  Debug-Konfigurationen des Editors
)TEXT";

}  // namespace textbausteine
