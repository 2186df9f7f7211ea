#pragma once

#include <string_view>

namespace textbausteine {

// backend/tsconfig.json of both web kinds. es2024 is the latest ES level
// TypeScript 5 names, and the images' Node.js 26 runs all of it; no DOM
// library (@types/node declares what Node.js has, fetch too). CommonJS
// modules, as ts-node, nodemon and "node dist/index.js" load them without a
// "type" in package.json.
inline constexpr std::string_view BackendTsConfigTemplate = R"TEXT({
  "compilerOptions": {
    "target": "es2024",
    "lib": ["es2024"],
    "module": "commonjs",
    "strict": true,
    "esModuleInterop": true,
    "skipLibCheck": true,
    "forceConsistentCasingInFileNames": true,
    "outDir": "./dist",
    "rootDir": "./src"
  },
  "include": ["src/**/*"],
  "exclude": ["node_modules", "dist"]
}
)TEXT";

}  // namespace textbausteine
