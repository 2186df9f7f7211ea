#pragma once

#include <string>
#include <string_view>

#include "command_runner.h"

// The command as a user would type it: each word shell-quoted.
std::string commandLine(const Command& command);

// A word as a POSIX shell reads it back: unquoted when it is plain, otherwise
// in single quotes, or in $'...' (see shownName) when it holds a control
// character.
std::string shellQuote(std::string_view word);
