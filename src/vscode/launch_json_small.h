#pragma once

#include <string_view>

namespace vscode {

// .vscode/launch.json of a project without a frontend.
inline constexpr std::string_view LaunchJsonSmall = R"TEXT({
  "version": "0.2.0",
  "configurations": [
    {
      "type": "node",
      "request": "launch",
      "name": "Debug Jest Tests",
      "program": "${workspaceRoot}/backend/node_modules/jest/bin/jest",
      "args": ["--runInBand"],
      "cwd": "${workspaceRoot}/backend",
      "console": "integratedTerminal",
      "internalConsoleOptions": "neverOpen"
    },
    {
      "type": "node",
      "request": "launch",
      "name": "Debug Backend",
      "skipFiles": ["<node_internals>/**", "node_modules/**"],
      "cwd": "${workspaceFolder}/backend",
      "internalConsoleOptions": "openOnSessionStart",
      "env": {
        "LOCAL_MODE": "true"
      },
      "args": [
        "node_modules/ts-node/dist/bin.js",
        "--project",
        "${workspaceFolder}/backend/tsconfig.json",
        "-r",
        "tsconfig-paths/register",
        "src/index.ts"
      ],
      "runtimeArgs": ["-r", "ts-node/register", "--unhandled-rejections=strict", "--nolazy"],
      "program": "${workspaceFolder}/backend/src/index.ts",
      "preLaunchTask": "Install Backend Dependencies"
    }
  ]
}
)TEXT";

}  // namespace vscode
