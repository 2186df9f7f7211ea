#pragma once

#include <cstdint>
#include <string>

// Adds .vscode/tasks.json, .vscode/launch.json, .gitignore and .dockerignore
// to the working directory where they do not exist yet; reports its own
// failures in English and never stops the run. A frontend port of 0 marks a
// project without a frontend; frontend ("cra", "vite" or empty) says how to
// start the one there is.
void copy_default_files(std::int64_t frontendPort, std::int64_t backendPort, const std::string& frontend);
