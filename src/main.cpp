#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "signals.h"
#include "tool.h"

int main(int argc, char** argv) {
  installSignalHandling();
  return runTool(std::vector<std::string>(argv, argv + argc), stdin, ::isatty(STDIN_FILENO) == 1);
}
