/*
 * Turns a plan and the forecast made for it into the text of a dry run and the exit status to
 * expect. describePlan walks plan.steps and checks.steps by the same index and lets std::visit
 * pick the Describer overload for each reached step. Around that line it puts lane headings,
 * indentation and the foreseen failure, which also sets the status. A stop among the checks
 * bypasses all that and goes through describeStop.
 */
#include "describe_plan.h"

#include <algorithm>

#include "file_system.h"
#include "messages.h"
#include "shell_words.h"
#include "text.h"

namespace {

// --- the dry run ---------------------------------------------------------

struct Describer {
  std::string_view shownDir;
  // Must be set before a visit: the overloads for DirectoryStep and FileStep dereference it
  // unchecked.
  const Forecast* forecast = nullptr;
  std::optional<std::string> file;  // that the step writes or edits (editedFile)

  std::string shownPath(const std::string& path) const {
    return shownName(shownDir.empty() ? path : joinPath(shownDir, path));
  }
  // As a shell would take it, like the command line after it.
  std::string workingDir(const Command& command) const {
    return shellQuote(joinPath(shownDir.empty() ? "." : shownDir, command.workingDir));
  }
  std::string commandText(const Command& command) const {
    return tr("Befehl in %s: %s", {workingDir(command), commandLine(command)});
  }

  // A guard has no line of its own; a failure foreseen for it still shows, as describePlan prints
  // the forecast's line separately.
  std::optional<std::string> operator()(const GuardStep&) const { return std::nullopt; }
  std::optional<std::string> operator()(const DirectoryStep& step) const {
    if (forecast->entry == Forecast::Entry::Exists) return tr("Verzeichnis bleibt: %s", {shownPath(step.path)});
    return tr("Verzeichnis neu: %s", {shownPath(step.path)});
  }
  std::optional<std::string> operator()(const CommandStep& step) const { return commandText(step.command); }
  std::optional<std::string> operator()(const GeneratorStep& step) const { return commandText(step.command); }
  // Told as a condition because only the run can settle it: the Runner compares what stood there
  // before the generator with what stands there after.
  std::optional<std::string> operator()(const RemoveGitStep& step) const {
    return tr("Befehl in %s: %s (nur wenn der Generator %s neu angelegt hat)",
              {workingDir(step.command), commandLine(step.command), step.gitDir});
  }
  std::optional<std::string> operator()(const RepositoryStep& step) const {
    const Command& init = step.git.init;
    return tr("Befehl in %s: %s (nur nach einem Lauf ohne Fehler, wenn das Projektverzeichnis in keinem "
              "Git-Arbeitsbaum liegt und git Name und E-Mail-Adresse kennt)",
              {workingDir(init), commandLine(init)}) +
           "\n  " + commandText(step.git.add) + "\n  " + commandText(step.git.commit);
  }
  std::optional<std::string> operator()(const TextEditStep& step) const {
    return tr("Datei bearbeitet: %s (%s)", {shownPath(step.path), step.purpose});
  }
  std::optional<std::string> operator()(const FileStep& step) const {
    // Decided by the forecast alone, not by step.rule. An unchanged file counts as staying, since
    // the run does not write it; New and whatever else is left fall through to the last line.
    switch (forecast->entry) {
      case Forecast::Entry::Replaced:
        return tr("Datei ersetzt: %s", {shownPath(step.path)});
      case Forecast::Entry::Exists:
      case Forecast::Entry::Unchanged:
        return tr("Datei bleibt: %s", {shownPath(step.path)});
      default:
        break;
    }
    return tr("Datei neu: %s", {shownPath(step.path)});
  }
  std::optional<std::string> operator()(const PackageJsonStep& step) const {
    return tr("Datei bearbeitet: %s (scripts.start und port %s)",
              {shownPath(*file), std::to_string(step.frontendPort)});
  }
  std::optional<std::string> operator()(const DependenciesStep& step) const {
    std::string names;
    for (const std::string& wanted : step.packages.packages) names += (names.empty() ? "" : ", ") + wanted;
    return tr("Datei bearbeitet: %s (%s eingetragen, nicht installiert: %s; die Versionen nennt die Registry)",
              {shownPath(*file), step.packages.dev ? "devDependencies" : "dependencies", names});
  }
  std::optional<std::string> operator()(const PackageScriptsStep& step) const {
    std::string names;
    for (const auto& [name, command] : step.scripts) names += (names.empty() ? "" : ", ") + name;
    return tr("Datei bearbeitet: %s (scripts %s)", {shownPath(*file), names});
  }
};

std::string consentLine(Consent consent) {
  switch (consent) {
    case Consent::Given:
      return tr("Die als „ersetzt“ genannten Dateien ersetzt der Lauf ohne Rückfrage (--overwrite).");
    case Consent::Ask:
      return tr("Vor dem ersten Schritt fragt der Lauf, ob die als „ersetzt“ genannten Dateien ersetzt werden sollen.");
    case Consent::Named:
      return tr("Die als „ersetzt“ genannten Dateien ersetzt der Lauf ohne Rückfrage (die Antworten kommen nicht aus "
                "einem Terminal) und nennt jede mit „Ersetzt: …“.");
    case Consent::Refused:
      return replaceRefusedLine();
    case Consent::NotNeeded:
      break;
  }
  return {};
}

}  // namespace

DryRun describePlan(const Plan& plan, const Preflight& checks, std::string_view shownDir, Consent consent) {
  // Only the first stop is told, and the return comes before checks.steps is indexed.
  if (!checks.stops.empty()) return describeStop(checks.stops.front().line);

  DryRun dry{tr("Probelauf: nichts wird angelegt, geschrieben oder ausgeführt. Geplant sind:") + "\n", 0};
  // The steps of a lane stand under its heading, one further in; the steps
  // after the lanes under one of their own.
  Lane lane = Lane::None;
  // Set by a lane heading and cleared by the closing one, so that the closing heading stands once
  // after a group of lanes and a plan without lanes has none.
  bool afterLanes = false;
  bool grouped = false;  // a heading stands above
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const Forecast& forecast = checks.steps[i];
    const Lane stepLane = plan.steps[i].lane;
    if (stepLane != lane && stepLane != Lane::None) {
      dry.text += "  " + tr("Reihe %s, gleichzeitig mit den anderen Reihen:", {laneLabel(stepLane)}) + "\n";
      afterLanes = true;
      grouped = true;
    } else if (stepLane == Lane::None && afterLanes) {
      dry.text += "  " + tr("Nach allen Reihen:") + "\n";
      afterLanes = false;
    }
    lane = stepLane;
    if (!forecast.reached) continue;
    // grouped is not reset: steps before the first lane get two spaces, those from there on four.
    const std::string indent = grouped ? "    " : "  ";
    const Describer describer{shownDir, &forecast, editedFile(plan.steps[i].action)};
    if (std::optional<std::string> line = std::visit(describer, plan.steps[i].action)) {
      // A step of several lines keeps them under it.
      for (std::size_t at = line->find('\n'); at != std::string::npos; at = line->find('\n', at + indent.size() + 1)) {
        // The further lines of a step bring two spaces themselves, so only the rest of the indent
        // is added: with an indent of four, two more; with two, nothing. They then start in the
        // same column as the first line, and the search resumes right behind their indent.
        line->insert(at + 1, indent.substr(2));
      }
      dry.text += indent + *line + "\n";
    }
    if (forecast.effect == Forecast::Effect::None) continue;
    // The line the run prints there, under the step.
    dry.text += indent + "  " + forecast.line + "\n";
    switch (forecast.effect) {
      case Forecast::Effect::Counted:
      case Forecast::Effect::ClosesLane:
        // max keeps a higher status: after a lane that ends with 2, a counted failure in another
        // lane leaves it at 2.
        dry.exitStatus = std::max(dry.exitStatus, 1);
        break;
      case Forecast::Effect::EndsRun:
        // Replaces the 1 a counted failure may have left, as executePlan returns the ending step's
        // outcome before it looks at its failure counts. The loop goes on here; later steps drop
        // out only through their reached flag.
        dry.exitStatus = forecast.exitStatus;
        dry.text += stepLane == Lane::None
                        ? indent + tr("Hier endet der Lauf mit Exit-Status %s.", {std::to_string(forecast.exitStatus)}) + "\n"
                        : indent + tr("Hier endet die Reihe; der Lauf endet nach den anderen mit Exit-Status %s.",
                                      {std::to_string(forecast.exitStatus)}) + "\n";
        break;
      default:
        break;
    }
  }
  // For NotNeeded consentLine returns an empty string, which would leave a blank line at the end.
  if (consent != Consent::NotNeeded) dry.text += consentLine(consent) + "\n";
  // Refused before its first step, whatever would have come after.
  if (consent == Consent::Refused) dry.exitStatus = 1;
  return dry;
}

DryRun describeStop(const std::string& line) {
  return {tr("Probelauf: nichts wird angelegt, geschrieben oder ausgeführt. Der Lauf endet vor dem ersten Schritt:") +
              "\n" + line + "\n",
          1};
}
