#pragma once

#include <string>
#include <string_view>

#include "plan.h"
#include "preflight.h"

// The dry run's text and the exit status the real run would end with.
struct DryRun {
  std::string text;
  int exitStatus = 0;
};

// The dry run: one line per step that changes something (commands
// shell-quoted with their working directory; files with "neu", "ersetzt" or
// "bleibt"), in the order they would run, each failure the checks foresee
// under its step with the line the run prints there, up to where the run
// would end; then how the run deals with the files it would replace. When
// the run would stop before its first step, only that (describeStop).
// `shownDir` is the project directory as the user named it (empty: the
// working directory).
DryRun describePlan(const Plan& plan, const Preflight& checks, std::string_view shownDir, Consent consent);
DryRun describeStop(const std::string& line);  // status 1
