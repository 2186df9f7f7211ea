#pragma once

#include <string_view>

namespace utils {

// .gitignore of the web kinds; written only where the project has none. The
// editor's own state stays out; the tasks and debug configurations the tool
// writes are the team's and go into the repository.
inline constexpr std::string_view Git_ignore = R"TEXT(
**/.env
**/.env.*
!**/.env.example
backend/node_modules
frontend/node_modules
backend/dist
frontend/build
frontend/dist
.vscode/*
!.vscode/tasks.json
!.vscode/launch.json
.idea
.DS_Store
)TEXT";

}  // namespace utils
