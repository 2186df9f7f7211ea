#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "package_manager.h"
#include "plan.h"

// The checks before the first step, made once over the plan and the project
// directory and read by both the real run and the dry run: what stops the
// run before it starts, what each step will meet, and which of the user's
// files the run would replace.

// What ends the run before its first step (with status 1): the line it prints.
struct Finding {
  std::string line;
};

// What one step will meet, as far as it can be known before the run.
struct Forecast {
  // What stands at the step's path (files and directories only).
  enum class Entry {
    Unknown,
    New,        // nothing there yet
    Exists,     // a directory that stays, or an entry a write-if-missing leaves alone
    Replaced,   // a project file whose content changes (or that is no regular file)
    Unchanged,  // a project file that already holds what the run would write: not written
  };
  Entry entry = Entry::Unknown;
  // A project file (Replace): the rendered text that the run writes, or the
  // error that aborts it.
  std::optional<std::variant<std::string, Error>> rendered;
  // A project file outside a generator's lane: the entry the check saw at
  // the name (none: the name was free). The run writes only over that one,
  // or where the name is still free, so that the consent holds until the
  // write.
  std::optional<FileIdentity> inspected;
  // A failure the run will meet here: the line it prints (an abort as
  // "panic: <text>"), and what that does to the run.
  enum class Effect {
    None,
    Reported,    // printed; the run goes on, its status unchanged
    Counted,     // printed and counted: the run ends with status 1
    ClosesLane,  // a generator that cannot succeed: its lane is skipped, status 1
    EndsRun,     // the run ends here with exitStatus
  };
  Effect effect = Effect::None;
  std::string line;
  int exitStatus = 0;
  // False after a step that ends the run, and in a lane that is closed.
  bool reached = true;
};

struct Preflight {
  // The first one ends the run before its first step. A list, so that more
  // checks of the same kind can join.
  std::vector<Finding> stops;
  std::vector<Forecast> steps;  // one for each step of the plan, in order
  // The user's files that the run would replace, in the plan's order:
  // project files that exist and whose content would change. Files of a
  // generator's lane are not among them: they are written only after a
  // generator that succeeded in this run.
  std::vector<std::string> replaced;
};

// Made in the project directory, which is the working directory. With
// `projectExists` false (a dry run for a directory that the run would make)
// every entry is taken as new and every directory as writable, and git is
// asked about `nearestExisting`, the directory the project would be made in.
Preflight checkPlan(const Plan& plan, bool projectExists = true, const std::string& nearestExisting = "");

// The package manager that --pm (or the user agent that started the tool)
// names, checked before the dialogue: anything but npm must answer
// `<name> --version`, which also tells yarn 1 from its successors. npm is
// taken as it is, as it always was: its commands tell.
struct ManagerCheck {
  PackageManager manager = PackageManager::Npm;
  std::string version;  // its answer, the first line; empty for npm
  std::optional<std::string> missing;  // the line that ends the run (status 1) before anything is made
  int interruptedBy = 0;
};
ManagerCheck checkManager(std::string_view name);

// How the run deals with the files it would replace.
enum class Consent {
  NotNeeded,  // there are none
  Given,      // --overwrite
  Ask,        // the answers come from a terminal: the question decides
  Refused,    // --yes without --overwrite: nothing runs
  Named,      // answers piped: replaced, each named on a line of its own
};
Consent consentFor(const Preflight& checks, bool overwrite, bool yes, bool answersFromTerminal);

// The lines of the consent, for the run and the dry run alike.
std::string replacedListHeading();
std::string replaceQuestion();
std::string replaceRefusedLine();
std::string replacedLine(std::string_view path);  // "Ersetzt: Dockerfile"

// The line of a directory of the project that is a symbolic link.
std::string linkedDirectoryLine(const std::string& directory);

// Why a generator counts as failed: its package.json stood there before
// ("frontend/package.json bestand schon vor create-vite": never taken for
// its work), the command failed, or it left no regular package.json.
// Empty: it succeeded. The run decides by it, the checks foresee by it.
std::string generatorFailure(const GeneratorStep& step, bool packageBefore, bool commandSucceeded,
                             bool packageAfter);

// "Die Schritte in frontend werden übersprungen: <why>."
std::string laneSkippedLine(std::string_view directory, std::string_view why);
