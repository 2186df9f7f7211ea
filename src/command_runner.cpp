#include "command_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console.h"
#include "file_system.h"
#include "text.h"

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

struct Spawned {
  pid_t pid = -1;
  int error = 0;
};

Spawned spawnChild(const std::string& path, const Command& command) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.name.c_str()));
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child must never read the user's answers.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!command.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.workingDir.c_str());
  }
  Spawned spawned;
  spawned.error = posix_spawn(&spawned.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

// Waits for the child; empty when it ended with status 0.
std::string waitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "wait: " + describeErrno(errno);
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const char* description = ::strsignal(WTERMSIG(status));
    return "signal: " + lowerFirstLetter(description ? description : "unknown signal");
  }
  return "unknown wait status " + std::to_string(status);
}

}  // namespace

std::string findExecutable(const std::string& name, const std::string& pathVariable) {
  std::size_t start = 0;
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    std::string directory = pathVariable.substr(start, end - start);
    start = end + 1;
    // Relative entries (and the empty one, the current directory) would run
    // whatever the working directory holds under that name.
    if (directory.empty() || directory.front() != '/') continue;
    std::string candidate = directory + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

CommandResult execCommand(const Command& command) {
  std::string failure;
  std::string path = command.name;
  if (command.name.find('/') == std::string::npos) {
    const char* pathVariable = std::getenv("PATH");
    path = findExecutable(command.name, pathVariable ? pathVariable : "");
    if (path.empty()) failure = "exec: \"" + command.name + "\": executable file not found in $PATH";
  }
  struct stat status {};
  if (failure.empty() && !command.workingDir.empty() && ::stat(command.workingDir.c_str(), &status) != 0) {
    failure = pathError("chdir", command.workingDir, errno).text;
  }
  if (failure.empty()) {
    Spawned spawned = spawnChild(path, command);
    if (spawned.error != 0) {
      failure = "fork/exec " + path + ": " + describeErrno(spawned.error);
    } else {
      failure = waitForChild(spawned.pid);
    }
  }
  if (failure.empty()) return CommandResult{true, 0};
  sayLine("Fehler beim Ausführen des Befehls " + command.name + ": " + failure);
  return CommandResult{false, 0};
}
