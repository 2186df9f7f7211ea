#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The whole tool: the command line, the dialogue on `in`, then the plan of
// the chosen kind, run or (with --dry-run) printed. Returns the exit status;
// a run interrupted by a stop signal ends the process by that signal.
int runTool(const std::vector<std::string>& arguments, std::FILE* in, bool inputIsTerminal);
