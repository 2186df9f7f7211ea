#include "tool.h"

#include <cstdlib>
#include <string_view>

#include "confirmation.h"
#include "console.h"
#include "describe_plan.h"
#include "dialogue.h"
#include "execute_plan.h"
#include "file_system.h"
#include "messages.h"
#include "node_check.h"
#include "options.h"
#include "plan.h"
#include "preflight.h"
#include "progress.h"
#include "project_scaffolders.h"
#include "signals.h"

namespace {

// GERUEST_LANES=in-order runs the lanes one after the other, for the tests
// that compare both ways and the benchmark that times both; the result is
// the same, so there is nothing for an option to offer.
LaneMode laneModeFromEnvironment() {
  const char* mode = std::getenv("GERUEST_LANES");
  return mode && std::string_view(mode) == "in-order" ? LaneMode::InOrder : LaneMode::Together;
}

// Ends the dialogue's stop; a prompt may have left its line open.
int stopped(const DialogueStop& stop) {
  const std::string newLine = lineLeftOpen() ? "\n" : "";
  switch (stop.why) {
    case DialogueStop::Why::InputEnded:
      sayLine(newLine + inputEndedLine());
      return 1;
    case DialogueStop::Why::TooManyInvalid:
      sayLine(newLine + tooManyRejectionsLine());
      return 1;
    case DialogueStop::Why::UsageError:
      reportUsageError(stop.usageError);
      return usageExitStatus;
    case DialogueStop::Why::Interrupted:
      break;
  }
  int signal = pendingInterruption();
  sayLine(newLine + tr("Der Lauf wurde durch %s unterbrochen. Es wurde nichts erstellt.", {signalName(signal)}));
  endBySignal(signal);
}

// What only prints: a stop signal that came while it printed ends the tool
// by that signal, as it would have ended a run.
int printed(int status) {
  if (int signal = pendingInterruption()) endBySignal(signal);
  return status;
}

// A question asked before anything changes: yes goes on; no and Enter end
// the run with `cancelled` (status 1), no answer as in the dialogue.
std::optional<int> goOnOnlyWithYes(Input& in, bool inputIsTerminal, std::string_view question,
                                   const std::string& cancelled) {
  Rejections rejections{inputIsTerminal, 0};
  Asked<bool> yes = askYesNo(in, rejections, question, false);
  if (const Unanswered* why = std::get_if<Unanswered>(&yes)) return stopped(stopFor(*why));
  if (std::get<bool>(yes)) return std::nullopt;
  sayLine(cancelled);
  return 1;
}

// The warning about an unfitting Node.js, and at a terminal the question
// whether to go on. A status when the run ends here.
std::optional<int> goOnDespite(const NodeCheck& node, Input& in, bool inputIsTerminal) {
  if (!node.warn) return std::nullopt;
  sayLine(nodeWarningLine(node));
  if (!node.ask) return std::nullopt;
  return goOnOnlyWithYes(in, inputIsTerminal, goOnWithThisNodePrompt(), tr("Abgebrochen. Es wurde nichts erstellt."));
}

// The user's files that would change: named, asked about, or refused,
// before anything runs. A status when the run ends here.
std::optional<int> settleReplacements(const Preflight& checks, Consent consent, Input& in, bool inputIsTerminal) {
  auto list = [&] {
    sayLine(replacedListHeading());
    for (const std::string& path : checks.replaced) sayLine("  " + path);
  };
  switch (consent) {
    case Consent::NotNeeded:
      return std::nullopt;
    case Consent::Given:
    case Consent::Named:
      // So that a log shows what was replaced.
      for (const std::string& path : checks.replaced) sayLine(replacedLine(path));
      return std::nullopt;
    case Consent::Refused:
      list();
      sayLine(replaceRefusedLine());
      return 1;
    case Consent::Ask:
      break;
  }
  list();
  // Enter keeps the files.
  return goOnOnlyWithYes(in, inputIsTerminal, replaceQuestion(), tr("Abgebrochen. Es wurde nichts verändert."));
}

std::string projectDirectoryFailure(const Error& error) {
  return tr("Fehler beim Erstellen des Projektverzeichnisses: %s", {error.text});
}

// The exit status, once the output has been accounted for.
int withLostOutput(int status) {
  if (!outputWasLost()) return status;
  writeErr(tr("geruest: Ausgaben gingen verloren: %s", {describeErrno(outputLostBy())}) + "\n");
  return status == 0 ? 1 : status;
}

// The directory a project still to be made would be made in: the nearest of
// its parents that exists ("." when a relative path has none).
std::string nearestExistingDirectory(const std::string& path) {
  std::string candidate = cleanPath(path);
  for (;;) {
    const std::size_t slash = candidate.rfind('/');
    if (slash == std::string::npos) return ".";
    candidate = slash == 0 ? "/" : candidate.substr(0, slash);
    if (candidate == "/" || checkDirectory(candidate).verdict == DirectoryCheck::Verdict::Exists) return candidate;
  }
}

}  // namespace

int runTool(const std::vector<std::string>& arguments, int inputFd, bool inputIsTerminal) {
  CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case Action::Help:
      writeOut(helpText());
      return withLostOutput(printed(0));
    case Action::Version:
      writeOut(versionText());
      return withLostOutput(printed(0));
    case Action::UsageError:
      reportUsageError(line.usageError);
      return usageExitStatus;
    case Action::Run:
      break;
  }
  // What can be known of the directory is checked at once; it is made only
  // when the dialogue is complete.
  ProjectPlace place{line.directory.value_or(""), ""};
  if (line.directory) {
    DirectoryCheck check = checkDirectory(*line.directory);
    switch (check.verdict) {
      case DirectoryCheck::Verdict::NotADirectory:
        reportUsageError(usageErrorForDirectory(*line.directory, check.component));
        return usageExitStatus;
      case DirectoryCheck::Verdict::CannotBeMade:
        sayLine(projectDirectoryFailure(check.error));
        return withLostOutput(1);
      case DirectoryCheck::Verdict::Exists:
      case DirectoryCheck::Verdict::CanBeMade:
        break;
    }
    // Where a shell would not find it by its name, the next steps and the
    // dry run name it by its physical path.
    if (!check.physicalPath.empty()) place.shownDir = check.physicalPath;
  }

  // The package manager, before any question: without it nothing can be made.
  const ManagerCheck manager = checkManager(chosenManager(line, std::getenv("npm_config_user_agent")));
  if (manager.interruptedBy != 0) return stopped(stopFor(Unanswered::Interrupted));
  if (manager.missing) {
    if (line.dryRun) {
      writeOut(describeStop(*manager.missing).text);
      return withLostOutput(printed(1));
    }
    sayLine(*manager.missing);
    return withLostOutput(1);
  }

  Input in{inputFd};
  auto dialogue = runDialogue(in, line.answers, inputIsTerminal);
  if (const DialogueStop* stop = std::get_if<DialogueStop>(&dialogue)) return withLostOutput(stopped(*stop));
  DialogueResult chosen = std::get<DialogueResult>(dialogue);
  chosen.config.Manager = manager.manager;
  chosen.config.ManagerVersion = manager.version;
  chosen.config.Install = !line.noInstall;

  // Before anything is made: whether the Node.js found fits the project.
  const NodeCheck node = checkNode(chosen.option, chosen.config.ServerChoice, chosen.config.Frontend,
                                   inputIsTerminal, line.answers.yes, chosen.config.Manager);
  if (node.interruptedBy != 0) return stopped(stopFor(Unanswered::Interrupted));

  if (!line.dryRun) {
    if (std::optional<int> status = goOnDespite(node, in, inputIsTerminal)) return withLostOutput(*status);
  }

  // Into the project directory: the real run makes what is missing of it;
  // the dry run makes nothing and looks into it only when it is there.
  bool exists = true;
  if (line.directory) {
    MaybeError error;
    if (!line.dryRun) {
      error = enterDirectory(*line.directory, 0755);
    } else if ((exists = checkDirectory(*line.directory).verdict == DirectoryCheck::Verdict::Exists)) {
      error = enterDirectory(*line.directory, std::nullopt);
    }
    if (error) {
      const std::string failure = projectDirectoryFailure(*error);
      if (line.dryRun) {
        writeOut(nodeCheckForDryRun(node) + describeStop(failure).text);
      } else {
        sayLine(failure);
      }
      return withLostOutput(line.dryRun ? printed(1) : 1);
    }
  }
  // Only for messages that name a whole path; the steps use relative ones.
  // A directory still to be made (a dry run) is named as the real run would
  // find it once made and entered.
  auto absolute = currentDirectory();
  if (const std::string* dir = std::get_if<std::string>(&absolute)) {
    place.absoluteDir = exists ? *dir
                        : line.directory->starts_with('/') ? cleanPath(*line.directory)
                                                           : joinPath(*dir, *line.directory);
  }

  const Plan plan = planFor(chosen.option, chosen.config, place);
  const Preflight checks = checkPlan(plan, exists, exists ? "" : nearestExistingDirectory(*line.directory));
  const Consent consent = consentFor(checks, line.overwrite, line.answers.yes, inputIsTerminal);
  if (line.dryRun) {
    DryRun dry = describePlan(plan, checks, place.shownDir, consent);
    writeOut(nodeCheckForDryRun(node) + dry.text);
    return withLostOutput(printed(dry.exitStatus));
  }

  if (!plan.heading.empty()) sayLine(plan.heading);
  if (!checks.stops.empty()) {
    sayLine(checks.stops.front().line);
    return withLostOutput(1);
  }
  if (std::optional<int> refused = settleReplacements(checks, consent, in, inputIsTerminal)) {
    return withLostOutput(*refused);
  }
  Outcome outcome = executePlan(plan, checks, progressDisplay(), laneModeFromEnvironment());
  if (outcome.interruptedBy != 0) endBySignal(outcome.interruptedBy);
  if (outcome.panic) {
    writeErr("panic: " + *outcome.panic + "\n");
    return withLostOutput(2);
  }
  return withLostOutput(outcome.exitStatus);
}
