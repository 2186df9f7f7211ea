#pragma once

#include <string>
#include <vector>

#include "config.h"
#include "plan.h"

// The steps that add .vscode/tasks.json, .vscode/launch.json, .gitignore and
// .dockerignore to the project where they do not exist yet. Their failures
// are reported in English and counted; they never stop the run. A frontend
// port of 0 marks a project without a frontend; `Frontend` ("cra", "vite"
// or empty) says how the tasks start the one there is. Messages name the
// files below `absoluteDir` (the project's absolute path; empty: relative).
std::vector<Step> copy_default_files(const Ports& ports, const std::string& absoluteDir);
