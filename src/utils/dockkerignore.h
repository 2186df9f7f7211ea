#pragma once

#include <string_view>

namespace utils {

// .dockerignore of the web kinds; written only where the project has none.
inline constexpr std::string_view Dockkerignore = R"TEXT(
backend/node_modules
frontend/node_modules
.vscode
.idea
.DS_Store
)TEXT";

}  // namespace utils
