#pragma once

#include <string_view>

namespace textbausteine {

// backend/tsconfig.json of both web kinds.
inline constexpr std::string_view BackendTsConfigTemplate = R"TEXT({
  "compilerOptions": {
    "target": "es6",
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
