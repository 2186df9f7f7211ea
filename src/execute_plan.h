#pragma once

#include <optional>
#include <string>

#include "plan.h"
#include "preflight.h"
#include "progress.h"

// How a run ended. main reports an abort ("panic: " and the text on standard
// error, exit status 2) and ends by a stop signal that interrupted the run.
struct Outcome {
  int exitStatus = 0;
  std::optional<std::string> panic;
  int interruptedBy = 0;
};

// Runs the steps in order, each with its failure rule, as the checks made
// before the run found them (the rendered project files; those that would
// not change are not written). A step of a lane whose generator failed does
// not run. A stop signal ends the run before the next step, with a
// line. What stops the run before its first step, and the consent to
// replace files, are the caller's, before this. With display.steps, each
// command is announced by its step line and the success line carries the
// run's time.
Outcome executePlan(const Plan& plan, const Preflight& checks, const ProgressDisplay& display = {});
