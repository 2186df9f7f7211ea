#pragma once

#include <string_view>

namespace vscode {

// .vscode/tasks.json of a project with a frontend. "Start Backend" counts as
// started once the backend prints its "Server läuft ..." line, "Start
// Frontend" and "only Frontend" once the frontend's development server
// prints the line of FrontendReadyPattern; each runs its command as the next
// steps name it. The kill tasks and "Docker Build" are those of the project
// without a frontend (tasks_json_small.h), with a kill task for each port.
inline constexpr std::string_view TasksJsonMedium = R"TEXT({
  "version": "2.0.0",
  "tasks": [
    {
      "label": "Kill{{.FrontendPort}}",
      "type": "shell",
      "windows": {
        "command": "Get-NetTCPConnection -LocalPort {{.FrontendPort}} -State Listen -ErrorAction SilentlyContinue | ForEach-Object { Stop-Process -Id $_.OwningProcess -Force }",
        "options": {
          "shell": {
            "executable": "powershell.exe",
            "args": ["-NoProfile", "-Command"]
          }
        }
      },
      "linux": {
        "command": "fuser -k {{.FrontendPort}}/tcp"
      },
      "osx": {
        "command": "lsof -ti:{{.FrontendPort}} | xargs kill"
      },
      "presentation": {
        "reveal": "always",
        "panel": "new"
      },
      "problemMatcher": []
    },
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
      "label": "Start Frontend",
      "type": "shell",
      "command": "{{.FrontendStartCommand}}",
      "options": {
        "cwd": "${workspaceFolder}/frontend"
      },
      "isBackground": true,
      "problemMatcher": {
        "owner": "javascript",
        "pattern": {
          "regexp": "^.*$",
          "file": 1,
          "location": 2,
          "message": 3
        },
        "background": {
          "activeOnStart": true,
          "beginsPattern": "^.*$",
          "endsPattern": "{{.FrontendReadyPattern}}"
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
    },
    {
      "label": "only Frontend",
      "type": "shell",
      "command": "{{.FrontendStartCommand}}",
      "dependsOn": ["Start Backend"],
      "options": {
        "cwd": "${workspaceFolder}/frontend"
      },
      "isBackground": true,
      "problemMatcher": {
        "owner": "javascript",
        "pattern": {
          "regexp": "^.*$",
          "file": 1,
          "location": 2,
          "message": 3
        },
        "background": {
          "activeOnStart": true,
          "beginsPattern": "^.*$",
          "endsPattern": "{{.FrontendReadyPattern}}"
        }
      }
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
