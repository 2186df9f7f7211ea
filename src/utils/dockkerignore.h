#pragma once

#include <string_view>

namespace utils {

// .dockerignore of the web kinds; written only where the project has none.
// What the image must not get from this machine: secrets, the repository,
// installed dependencies and build outputs (the image installs and builds
// its own). The frontend's .env.production is no secret: create-react-app
// and Vite put its values into the built files, so the image's build needs
// it to match a local "npm run build"; the local overrides (.env.*.local)
// stay out, also after that exception.
inline constexpr std::string_view Dockkerignore = R"TEXT(
**/.env
**/.env.*
!frontend/.env.production
**/.env.*.local
**/*.pem
**/*.key
.git
**/node_modules
backend/dist
frontend/build
frontend/dist
.vscode
.idea
**/.DS_Store
**/npm-debug.log*
)TEXT";

}  // namespace utils
