// git's command lines for --git: each runs without the variables that would
// point git at another repository, as the git on this machine lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "captured_command.h"
#include "node_tools.h"

namespace {

TEST(GitCommands, EveryGitCommandRunsWithoutGitsRepositoryVariables) {
  const GitCommands git = gitCommands();
  const Command* commands[] = {&git.insideWorkTree, &git.insideAnyOwnersWorkTree, &git.authorIdentity,
                               &git.committerIdentity, &git.init, &git.add, &git.stagedPackages,
                               &git.stagedSecrets, &git.stagedBuildOutput, &git.commit};
  const CapturedOutput listed = runCaptured({"git", {"rev-parse", "--local-env-vars"}, ""});
  if (!listed.succeeded) GTEST_SKIP() << "no git on PATH";
  std::istringstream names(listed.out);
  std::size_t count = 0;
  for (std::string name; std::getline(names, name);) {
    // the configuration given with -c stays, as git keeps it for another repository
    if (name == "GIT_CONFIG_PARAMETERS" || name == "GIT_CONFIG_COUNT") continue;
    ++count;
    for (const Command* command : commands) {
      SCOPED_TRACE(command->args.front());
      EXPECT_EQ(command->name, "git");
      const auto& unset = command->unsetEnvironment;
      EXPECT_NE(std::find(unset.begin(), unset.end(), name), unset.end()) << name;
    }
  }
  EXPECT_GT(count, 5u);  // GIT_DIR, GIT_WORK_TREE, GIT_INDEX_FILE, ...
  for (const Command* command : commands) {
    const auto& unset = command->unsetEnvironment;
    EXPECT_NE(std::find(unset.begin(), unset.end(), "GIT_NAMESPACE"), unset.end());
    EXPECT_EQ(std::find(unset.begin(), unset.end(), "GIT_CONFIG_PARAMETERS"), unset.end());
  }
}

}  // namespace
