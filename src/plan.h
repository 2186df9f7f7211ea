#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "command_runner.h"
#include "error.h"
#include "node_tools.h"
#include "template.h"
#include "text_edits.h"

// A scaffolder describes its work as a Plan: the steps in order, each with
// its failure rule. The checks before the run (preflight.h) read the plan;
// one executor runs it (execute_plan.h), the dry run prints it
// (describe_plan.h). Paths are relative to the
// project directory, the working directory while the plan runs.

// The project's own directories that exist must be real directories, not
// symbolic links: nothing is written into, or run in, a directory reached
// through a link. A link found before the run stops it (its line,
// exit status 1).
struct GuardStep {
  std::vector<std::string> directories;
};

// Creates a directory with its missing parents, never through a link.
struct DirectoryStep {
  enum class Rule {
    ExitOne,       // the failure line on standard output, exit status 1
    ReportEnglish  // a workspace default: the failure line, the run goes on
  };
  std::string path;
  Rule rule = Rule::ExitOne;
  std::string failureText;  // with %s for the error: "Fehler beim Erstellen des statischen Verzeichnisses: %s"
  std::string shownAs;      // the path as messages name it (empty: path)
};

// npx fetches `package` before it runs it. After npx failed, `query` (npm's
// setting "yes") tells whether npm's configuration forbade the fetch; then a
// line says how to allow it.
struct FetchConsent {
  Command query;
  std::string package;
};

// Runs an external program; a failure is reported and counted, the run goes on.
struct CommandStep {
  Command command;
  std::string label;  // what it is for, in the step line at a terminal: "Backend"
  std::optional<FetchConsent> fetch;
};

// The steps that work in the directory a generator makes form its lane: a
// step joins one by naming it (Step::lane), wherever it stands in the plan.
// The backend's steps form a lane of their own. Steps of different lanes
// that stand together in the plan run at the same time, each lane in its
// own order (execute_plan.h); a step of no lane waits for all before it.
enum class Lane { None, Frontend, Backend };

// Whether a generator makes the lane's directory: what stood there before
// the run says nothing about what its steps meet.
constexpr bool madeByGenerator(Lane lane) { return lane == Lane::Frontend; }

// The name of a lane (Frontend or Backend), in its steps' lines and the dry
// run: "Frontend", "Backend".
std::string laneLabel(Lane lane);

// Runs a generator that makes `directory` (frontend). It failed when the
// command failed, or when no regular <directory>/package.json stands there
// afterwards that was not there before: then no later step of its lane runs,
// a line says so and why, and a directory that was absent before it ran and
// is now a real directory is removed again. `directory` must be absent or a
// real directory before the run (checked before the first step), and a link
// there afterwards stops the run, as the guard does.
struct GeneratorStep {
  Command command;
  std::string name;       // as the messages name it: "create-react-app"
  std::string directory;  // "frontend"
  // Whether <gitDir> existed before it ran is noted for the RemoveGitStep.
  std::string gitDir;
  std::string label;
  std::optional<FetchConsent> fetch;
};

// Removes the generator's own repository (gitDir) with the command, only
// when gitDir did not exist before the generator ran and is now a real
// directory; otherwise a line says why it is skipped. It belongs to
// the generator's lane, which is closed when the generator failed.
struct RemoveGitStep {
  Command command;
  std::string gitDir;
  std::string label;
};

// Makes the project directory a git repository with a first commit (--git):
// only after a run without failures, and only where git is on PATH, the
// directory lies in no work tree yet (nor in one git does not trust), no
// repository of a generator's own stands in it, every .gitignore and
// .gitattributes is a regular file, and git knows the user's name and e-mail
// address; otherwise a line says why not and one how to make it by hand, and
// the run ends with status 1. Before the commit, what is staged is checked:
// installed packages, environment files (other than examples) or build
// output that the project's .gitignore let in mean no commit, a line naming
// them, and the .git removed. A .git that a failed or interrupted command
// leaves behind is removed again.
struct RepositoryStep {
  GitCommands git;
  std::vector<std::string> nestedRepositories;  // "frontend/.git": must not exist
  std::string label;
  std::string byHand;  // the commands that make it by hand, from where the tool was started
};

// Writes one file through the one safe writer.
struct FileStep {
  enum class Rule {
    Replace,   // a project file: rendered and replaced; a failure aborts (exit status 2)
    IfMissing  // written only where nothing exists; a failure is reported and counted
  };
  std::string path;
  Rule rule = Rule::Replace;
  std::string_view text;  // a template, unless literal
  bool literal = false;
  // Shared: a plan's templates all render the same record.
  std::shared_ptr<const TemplateFields> data;
  std::string failureText;  // IfMissing, with %s for the error: "Error writing .gitignore: %s"
  std::string shownAs;      // the path as messages name it (empty: path)
};

// The frontend's package.json made ready for local development (one read,
// one write); a failure aborts (exit status 2).
struct PackageJsonStep {
  std::string frontendDir;
  std::int64_t frontendPort = 0;
};

// Exact text replacements in a file a generator wrote, made in one write
// through the safe writer (the file keeps its permission bits). Where this
// version of the generator no longer writes the file or a text the edit
// expects, one line names the file and what the edit was for, the file stays
// as the generator wrote it, and the run goes on: that is no failure. A file
// that cannot be read or written is reported and counted. Edits of what a
// generator made belong to its lane.
struct TextEditStep {
  std::string path;
  std::vector<TextReplacement> replacements;
  std::string purpose;  // what the edit does, for the dry run and the notice: "der Service Worker wird registriert"
};

// Scripts set in a package.json that a command made (one read, one write);
// a failure is reported with failureText and counted, the run goes on.
struct PackageScriptsStep {
  std::string packageDir;
  std::vector<std::pair<std::string, std::string>> scripts;  // name, command
  std::string failureText;  // with %s for the error: "Fehler beim Eintragen der Skripte: %s"
};

// --no-install: what an install of `packages` would add to its package.json,
// declared without installing: each package at the caret range of the newest
// version it takes ("typescript@5": the newest 5.x), as the registry answers
// latestVersionQuery. A package without an answer is reported and counted;
// the others are still declared.
// A package.json that cannot be edited is reported and counted.
struct DependenciesStep {
  PackageSet packages;
};

using StepAction = std::variant<GuardStep, DirectoryStep, CommandStep, GeneratorStep, RemoveGitStep, RepositoryStep,
                                FileStep, PackageJsonStep, PackageScriptsStep, TextEditStep, DependenciesStep>;

// One step: what it does, and the lane it belongs to, if any. Made from any
// action, so that `Step{CommandStep{...}, Lane::Frontend}` and a plain
// `CommandStep{...}` both are steps.
struct Step {
  template <typename A>
    requires std::is_constructible_v<StepAction, A&&>
  Step(A&& action, Lane lane = Lane::None) : action(std::forward<A>(action)), lane(lane) {}

  StepAction action;
  Lane lane = Lane::None;
};

struct Plan {
  // Printed before anything else the run prints ("Initialisiere ...").
  std::string heading;
  std::vector<Step> steps;
  // Printed when nothing failed; when something failed, the with-errors
  // line takes its place. No success line: a failure just ends with status 1.
  std::optional<std::string> successLine;
  // What to do next, printed after a run without failures.
  std::vector<std::string> nextSteps;
};

// The file a step writes or edits in place (a project file, a package.json,
// a generator's file); none for the other steps.
std::optional<std::string> editedFile(const StepAction& action);

// A step's failureText filled with the error.
std::string failureLine(std::string_view failureText, const Error& error);
