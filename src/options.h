#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers.h"

// The command line: geruest [OPTION]... [DIRECTORY]

inline constexpr int usageExitStatus = 64;  // EX_USAGE

enum class Action { Run, Help, Version, UsageError };

struct CommandLine {
  Action action = Action::Run;
  Answers answers;
  bool dryRun = false;
  bool overwrite = false;  // the user's files that would change are replaced without a question
  std::optional<std::string> packageManager;  // --pm: "npm", "pnpm", "yarn" or "bun"; none: the default
  bool noInstall = false;                     // --no-install
  std::optional<std::string> directory;  // where the project goes; none: the working directory
  std::string usageError;                // the line that says what is wrong (Action::UsageError)
};

// Parses with getopt_long (GNU style: options and the directory in any
// order, also with POSIXLY_CORRECT set; "--" ends the options, short options
// bundle). Each value is checked as the dialogue checks the answer; a value
// taken from the next word must not start with "-" (it is written
// --name=VALUE then). --help and --version win over anything else on the
// line.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// A DIRECTORY of which a component (`component`, as the user wrote it; the
// whole DIRECTORY, or a part of it) exists and is no directory (links are
// followed: the path lies outside the project, so they are the user's own).
std::string usageErrorForDirectory(const std::string& directory, const std::string& component);

// The manager the project is made with: --pm's, else the one that started
// the tool (its user agent, npm_config_user_agent), else npm.
std::string chosenManager(const CommandLine& line, const char* userAgent);

// The texts of --help and --version.
std::string helpText();
std::string versionText();

// Writes the usage error and the line pointing to --help to standard error.
void reportUsageError(const std::string& line);
