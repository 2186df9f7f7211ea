#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

// The steps that add .vscode/tasks.json, .vscode/launch.json, .gitignore and
// .dockerignore to the project where they do not exist yet. Their failures
// are reported in English and counted; they never stop the run. A frontend
// port of 0 marks a project without a frontend; `frontend` ("cra", "vite"
// or empty) says how the tasks start the one there is. Messages name the
// files below `absoluteDir` (the project's absolute path; empty: relative).
std::vector<Step> copy_default_files(std::int64_t frontendPort, std::int64_t backendPort, const std::string& frontend,
                                     const std::string& absoluteDir);
