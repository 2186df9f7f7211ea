#pragma once

#include <string_view>
#include <vector>

#include "command_runner.h"

// Every external command line the scaffolders run, in one table.
std::vector<Command> smallWebProjectBackendCommands(std::string_view serverChoice);
std::vector<Command> mediumProjectFrontendCommands();
std::vector<Command> mediumProjectBackendCommands(std::string_view serverChoice);
Command reactNativeCommand();
