#pragma once

#include <string_view>

namespace vscode {

// .vscode/tasks.json of a project without a frontend. "Start Backend" runs
// the backend as the next steps start it (BackendStartCommand) and counts as
// started once the backend prints its "Server läuft ..." line. The Windows
// form of the kill task runs in Windows PowerShell, whatever shell the editor
// is set to. "Lint Backend" runs ESLint over the backend (its lint script,
// in the project's manager: LintCommand) and shows its findings as problems
// (the editor's own stylish matcher). "Docker Build" tags the image with the
// project name: an image name must be lower case, as a project name is and a
// folder name may not be.
inline constexpr std::string_view TasksJsonSmall = R"TEXT({
  "version": "2.0.0",
  "tasks": [
    {
      "label": "Kill{{.BackendPort}}",
      "type": "shell",
      "windows": {
        "command": "Get-NetTCPConnection -LocalPort {{.BackendPort}} -State Listen -ErrorAction SilentlyContinue | ForEach-Object { Stop-Process -Id $_.OwningProcess -Force }",
        "options": {
          "shell": {
            "executable": "powershell.exe",
            "args": ["-NoProfile", "-Command"]
          }
        }
      },
      "linux": {
        "command": "fuser -k {{.BackendPort}}/tcp"
      },
      "osx": {
        "command": "lsof -ti:{{.BackendPort}} | xargs kill"
      },
      "presentation": {
        "reveal": "always",
        "panel": "new"
      },
      "problemMatcher": []
    },
    {
      "label": "Install Backend Dependencies",
      "type": "shell",
      "command": "{{.InstallCommand}}",
      "options": {
        "cwd": "${workspaceFolder}/backend"
      }
    },
    {
      "label": "Start Backend",
      "type": "shell",
      "command": "{{.BackendStartCommand}}",
      "options": {
        "cwd": "${workspaceFolder}/backend"
      },
      "isBackground": true,
      "problemMatcher": {
        "owner": "typescript",
        "pattern": {
          "regexp": "^.*$",
          "file": 1,
          "location": 2,
          "message": 3
        },
        "background": {
          "activeOnStart": true,
          "beginsPattern": "^.*$",
          "endsPattern": "läuft"
        }
      }
    },
    {
      "label": "Lint Backend",
      "type": "shell",
      "command": "{{.LintCommand}}",
      "options": {
        "cwd": "${workspaceFolder}/backend"
      },
      "problemMatcher": ["$eslint-stylish"]
    },
    {
      "type": "shell",
      "label": "Docker Build",
      "command": "docker build -t {{.DirName}} .",
      "group": "build"
    },
    {
      "label": "Terminate All Tasks",
      "command": "echo ${input:terminate}",
      "type": "shell",
      "problemMatcher": []
    }
  ],
  "inputs": [
    {
      "id": "terminate",
      "type": "command",
      "command": "workbench.action.tasks.terminate",
      "args": "terminateAll"
    }
  ]
}
)TEXT";

}  // namespace vscode
