#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plan.h"

// The questions the repository step asks before it makes anything and before
// its commit, and the clean-up after a failure. The executor runs the step's
// commands.

struct RepositoryCheck {
  std::optional<std::string> whyNot;  // the line that says why no repository is made
  int interruptedBy = 0;              // a stop signal arrived while git answered
  std::string remedy;                 // a line after it: what to change before it can be made
};

// Asks PATH, the file system and git (in the working directory, the
// project's) whether the repository can be made. With `projectExists` false
// (a dry run of a directory still to be made) the project's entries are not
// looked at, and git is asked about the work tree in `madeIn`, the directory
// that would hold it (when known).
RepositoryCheck checkForRepository(const RepositoryStep& step, bool projectExists = true,
                                   const std::string& madeIn = "");

// After `add`: whether anything staged does not belong in a repository
// (installed packages, environment files other than examples, build output);
// the line names a few of them and the .gitignore entries that keep them out.
RepositoryCheck checkStaged(const RepositoryStep& step);

// After the commands of the step failed or were interrupted, or the staged
// files were refused: the .git they made is removed, and a line says what
// became of it, after `why` when there is one.
void removeMadeRepository(const RepositoryStep& step, const std::optional<std::string>& why = std::nullopt);

// The line after a first commit.
std::string repositoryMadeLine();

// The line when the run had failures before the step.
std::string noRepositoryAfterFailuresLine();

// The line after every reason for no repository: how to make it by hand.
std::string byHandLine(const RepositoryStep& step);
