#pragma once

#include <string_view>
#include <vector>

#include "command_runner.h"
#include "config.h"
#include "error.h"

// One scaffolder per project kind; each runs its fixed steps in the working
// directory and returns how the run ended.
Outcome initializeSmallWebProject(Config config);
Outcome initializeMediumProject(Config config);
Outcome initializeReactNativeProject();

// Runs the commands one after another, whatever fails; returns how many failed.
// Stops at a stop signal (pendingInterruption): the scaffolder then returns
// before its next step, and main ends the run by that signal.
int runCommands(const std::vector<Command>& commands);

// The last line of a web project: the success line when every command ran
// clean, otherwise the line that says how many failed, and exit status 1.
Outcome finishWebProject(int failedCommands, std::string_view successLine);
