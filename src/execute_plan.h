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
//
// The steps of different lanes that stand together in the plan run side by
// side, each lane in its own order; the steps of no lane after them wait for
// all. The frontend's lane writes to the terminal as the commands do; the
// backend's lane's output is collected and shown whole: at once when
// something in it failed, otherwise when all lanes are done, so that a
// successful run prints what the plan's order would. LaneMode::InOrder runs
// them one after the other in the plan's order, by the same rules.
enum class LaneMode { Together, InOrder };
Outcome executePlan(const Plan& plan, const Preflight& checks, const ProgressDisplay& display = {},
                    LaneMode lanes = LaneMode::Together);
