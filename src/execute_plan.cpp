#include "execute_plan.h"

#include <algorithm>
#include <chrono>

#include "captured_command.h"
#include "console.h"
#include "file_system.h"
#include "file_writers.h"
#include "first_commit.h"
#include "messages.h"
#include "package_json.h"
#include "safe_write.h"
#include "shell_words.h"
#include "signals.h"
#include "text.h"

namespace {


// What the steps of one run leave for the steps after them.
struct RunState {
  int failedCommands = 0;
  int failedFiles = 0;
  int changedFiles = 0;  // changed since the checks: left alone
  std::vector<Lane> closedLanes;
  std::vector<std::string> skippedDirectories;  // of the closed lanes, for the last line
  bool gitExistedBefore = false;
  bool noRepository = false;  // --git was asked for, and no repository was made
  // The step lines: how they look, how many commands the plan has, and the
  // number of the last one announced (or skipped).
  ProgressDisplay display;
  int commandCount = 0;
  int commandNumber = 0;
};

// Every command has its number, also one that is skipped, so that the
// numbers stay those of the plan.
void announce(RunState& state, std::string_view label, const Command& command) {
  ++state.commandNumber;
  if (state.display.steps) {
    sayLine(stepLine(state.display, state.commandNumber, state.commandCount, label, commandLine(command)));
  }
}

int commandsOf(const Step& step) {
  if (std::holds_alternative<CommandStep>(step.action) || std::holds_alternative<GeneratorStep>(step.action) ||
      std::holds_alternative<RemoveGitStep>(step.action)) {
    return 1;
  }
  if (std::holds_alternative<RepositoryStep>(step.action)) return 3;
  return 0;
}

bool failed(const RunState& state) {
  return state.failedCommands > 0 || state.failedFiles > 0 || state.changedFiles > 0 ||
         !state.skippedDirectories.empty();
}

Outcome interrupted(int signal) {
  sayLine(tr("Der Lauf wurde durch %s unterbrochen. Weitere Schritte werden nicht ausgeführt.", {signalName(signal)}));
  return Outcome{0, std::nullopt, signal};
}

Outcome exitOne() { return Outcome{1, std::nullopt, 0}; }

// Each step returns the outcome that ends the run early, or nothing.
using Ended = std::optional<Outcome>;

// After npx failed: npm's configuration may have forbidden the fetch.
void explainRefusedFetch(const std::optional<FetchConsent>& fetch) {
  if (!fetch) return;
  const CapturedOutput setting = runCaptured(fetch->query);
  if (!setting.succeeded || trimWhiteSpace(setting.out) != "false") return;
  sayLine(tr("Die npm-Konfiguration sagt yes=false: npx holt %s nicht ohne Zustimmung. Erlauben für einen Lauf: "
             "npm_config_yes=true vor den Befehl setzen (npm_config_yes=true geruest ...); auf Dauer: npm config set "
             "yes true.",
             {fetch->package}));
}

struct Runner {
  const Preflight& checks;
  RunState& state;
  std::size_t index = 0;  // of the step being run
  Lane lane = Lane::None;  // its lane

  // The link checks are made before the first step (see preflight.h).
  Ended operator()(const GuardStep&) { return std::nullopt; }

  Ended operator()(const DirectoryStep& step) {
    if (step.rule == DirectoryStep::Rule::ExitOne) {
      if (MaybeError error = makeProjectDirectories(step.path, 0755)) {
        sayLine(failureLine(step.failureText, *error));
        return exitOne();
      }
      return std::nullopt;
    }
    // The files in it fail in turn and are counted; the directory itself is not.
    if (MaybeError error = createDirIfNotExists(step.path, step.shownAs)) {
      sayLine(failureLine(step.failureText, *error));
    }
    return std::nullopt;
  }

  Ended operator()(const CommandStep& step) {
    announce(state, step.label, step.command);
    CommandResult result = execCommand(step.command);
    if (result.interruptedBy != 0) {
      if (!result.succeeded) ++state.failedCommands;
      return interrupted(result.interruptedBy);
    }
    if (!result.succeeded) {
      ++state.failedCommands;
      explainRefusedFetch(step.fetch);
    }
    return std::nullopt;
  }

  Ended operator()(const GeneratorStep& step) {
    const std::string package = joinPath(step.directory, "package.json");
    const EntryStatus before = inspectEntry(step.directory);
    const EntryStatus packageBefore = inspectEntry(package);
    if (!step.gitDir.empty()) state.gitExistedBefore = inspectEntry(step.gitDir).kind != EntryKind::Missing;
    announce(state, step.label, step.command);
    CommandResult result = execCommand(step.command);
    if (!result.succeeded) ++state.failedCommands;
    if (result.interruptedBy != 0) return interrupted(result.interruptedBy);
    if (inspectEntry(step.directory).kind == EntryKind::SymbolicLink) {
      sayLine(linkedDirectoryLine(step.directory));
      return exitOne();
    }
    const std::string why = generatorFailure(step, packageBefore.kind != EntryKind::Missing || packageBefore.error,
                                             result.succeeded, inspectEntry(package).kind == EntryKind::RegularFile);
    if (why.empty()) return std::nullopt;

    if (!result.succeeded) explainRefusedFetch(step.fetch);
    sayLine(laneSkippedLine(step.directory, why));
    state.closedLanes.push_back(step.lane);
    state.skippedDirectories.push_back(step.directory);
    // What the generator left where nothing was goes again, so that the same
    // command works once the cause is gone.
    if (before.kind == EntryKind::Missing && !before.error &&
        inspectEntry(step.directory).kind == EntryKind::Directory) {
      if (MaybeError error = removeProjectDirectory(step.directory)) {
        sayLine(tr("%s konnte nicht entfernt werden: %s", {step.directory, error->text}));
      } else {
        sayLine(tr("Entfernt: %s, das %s unvollständig hinterlassen hat.", {step.directory, step.name}));
      }
    }
    return std::nullopt;
  }

  // Only the generator's own fresh repository goes: a frontend that held the
  // user's repository keeps it.
  Ended operator()(const RemoveGitStep& step) {
    std::string kept;
    if (state.gitExistedBefore) {
      kept = tr("%s wird nicht entfernt: es bestand schon vor dem Generator.", {step.gitDir});
    } else {
      switch (inspectEntry(step.gitDir).kind) {
        case EntryKind::Directory:
          break;
        case EntryKind::Missing:
          kept = tr("%s wird nicht entfernt: der Generator hat es nicht angelegt.", {step.gitDir});
          break;
        default:
          kept = tr("%s wird nicht entfernt: es ist kein Verzeichnis, sondern ein symbolischer Link oder eine Datei.",
                    {step.gitDir});
          break;
      }
    }
    if (!kept.empty()) {
      ++state.commandNumber;
      sayLine(kept);
      return std::nullopt;
    }
    return (*this)(CommandStep{step.command, step.label, std::nullopt});
  }

  Ended operator()(const RepositoryStep& step) {
    const Command* commands[] = {&step.git.init, &step.git.add, &step.git.commit};
    // Asked for and not made: the project is complete, the run's status says
    // there is no repository.
    auto none = [&](const std::string& line) {
      sayLine(line);
      sayLine(byHandLine(step));
      state.noRepository = true;
    };
    auto skipped = [&](const std::string& line) -> Ended {
      state.commandNumber += static_cast<int>(std::size(commands));
      none(line);
      return std::nullopt;
    };
    // The failures decide the status and the last line already.
    if (failed(state)) {
      state.commandNumber += static_cast<int>(std::size(commands));
      sayLine(noRepositoryAfterFailuresLine());
      return std::nullopt;
    }
    RepositoryCheck check = checkForRepository(step);
    if (check.interruptedBy != 0) return interrupted(check.interruptedBy);
    if (check.whyNot) return skipped(*check.whyNot);
    for (const Command* command : commands) {
      if (command == &step.git.commit) {
        // What the project's own .gitignore let in is looked at before it
        // enters a commit.
        RepositoryCheck staged = checkStaged(step);
        if (staged.interruptedBy != 0) {
          removeMadeRepository(step);
          return interrupted(staged.interruptedBy);
        }
        if (staged.whyNot) {
          ++state.commandNumber;
          removeMadeRepository(step, staged.whyNot);
          sayLine(staged.remedy);
          sayLine(byHandLine(step));
          state.noRepository = true;
          return std::nullopt;
        }
      }
      announce(state, step.label, *command);
      CommandResult result = execCommand(*command);
      if (result.succeeded && result.interruptedBy == 0) continue;
      // No half-made repository: a stopped run keeps none either.
      if (!result.succeeded) ++state.failedCommands;
      removeMadeRepository(step);
      if (result.interruptedBy != 0) return interrupted(result.interruptedBy);
      return std::nullopt;
    }
    sayLine(repositoryMadeLine());
    return std::nullopt;
  }

  Ended operator()(const FileStep& step) {
    const Forecast& forecast = checks.steps[index];
    if (step.rule == FileStep::Rule::Replace) {
      // Written only after the generator made its directory: nothing of
      // the user's stood there when the checks looked.
      const bool inLane = lane != Lane::None;
      // It holds what would be written already: it keeps its time stamp,
      // unless it changed since the check (then it is left as well, and said).
      if (forecast.entry == Forecast::Entry::Unchanged) {
        if (!inLane && !stillAsInspected(step.path, forecast.inspected)) changedMeanwhile(step.path, forecast);
        return std::nullopt;
      }
      if (!forecast.rendered) return Outcome{2, step.path + ": not rendered before the run", 0};
      if (const Error* error = std::get_if<Error>(&*forecast.rendered)) return Outcome{2, error->text, 0};
      const std::string& text = std::get<std::string>(*forecast.rendered);
      if (inLane) {
        if (MaybeError error = writeProjectFile(step.path, text)) return Outcome{2, error->text, 0};
        return std::nullopt;
      }
      // The consent was given for what the checks saw: only that is replaced,
      // and a new file only where the name is still free.
      ProjectFileWrite written = writeProjectFileOverInspected(step.path, text, forecast.inspected);
      if (written.error) return Outcome{2, written.error->text, 0};
      if (written.changed) changedMeanwhile(step.path, forecast);
      return std::nullopt;
    }
    // What the checks found there before the run: an entry stays (the run
    // removes none), a free name needs no second look.
    const bool clean = forecast.effect == Forecast::Effect::None;
    // (Not in a lane: what stood there before its generator ran says nothing.)
    if (clean && forecast.entry == Forecast::Entry::Exists && lane == Lane::None) return std::nullopt;
    const bool foundFree = clean && forecast.entry == Forecast::Entry::New && lane == Lane::None;
    MaybeError error = step.literal
                           ? writeFileIfNotExists(step.path, step.text, step.shownAs, foundFree)
                           : writeTemplateFileIfNotExists(step.path, step.text, *step.data, step.shownAs, foundFree);
    if (error) {
      sayLine(failureLine(step.failureText, *error));
      ++state.failedFiles;
    }
    return std::nullopt;
  }

  void changedMeanwhile(const std::string& path, const Forecast& forecast) {
    sayLine(forecast.inspected
                ? tr("%s hat sich seit der Prüfung vor dem ersten Schritt verändert; geruest lässt es, wie es ist.",
                     {shownName(path)})
                : tr("%s ist seit der Prüfung vor dem ersten Schritt angelegt worden; geruest lässt es, wie es ist.",
                     {shownName(path)}));
    ++state.changedFiles;
  }

  Ended operator()(const PackageJsonStep& step) {
    if (MaybeError error = editFrontendPackageJSON(step.frontendDir, step.frontendPort)) {
      return Outcome{2, error->text, 0};
    }
    return std::nullopt;
  }

  Ended operator()(const PackageScriptsStep& step) {
    MaybeError error = editPackageJSON(step.packageDir, {[&](PackageJSON& document) {
                                         return setPackageJSONScripts(document, step.scripts);
                                       }});
    if (error) {
      sayLine(failureLine(step.failureText, *error));
      ++state.failedFiles;
    }
    return std::nullopt;
  }

  Ended operator()(const DependenciesStep& step) {
    std::vector<std::pair<std::string, std::string>> declared;
    for (const std::string& spec : step.packages.packages) {
      const CapturedOutput answer = runCaptured(latestVersionQuery(spec));
      if (answer.interruptedBy != 0) return interrupted(answer.interruptedBy);
      const std::string range = answer.succeeded ? caretRangeFrom(answer.out) : "";
      if (range.empty()) {
        sayLine(tr("Fehler: die Registry nennt keine Version von %s (%s); es wird nicht eingetragen.",
                   {spec, commandLine(latestVersionQuery(spec))}));
        ++state.failedCommands;
        continue;
      }
      declared.emplace_back(packageNameOf(spec), range);
    }
    if (declared.empty()) return std::nullopt;
    const char* field = step.packages.dev ? "devDependencies" : "dependencies";
    MaybeError error = editPackageJSON(step.packages.dir, {[&](PackageJSON& document) -> MaybeError {
                                         PackageJSON& list = document[field];
                                         if (list.is_null()) list = PackageJSON::object();
                                         if (!list.is_object()) return Error{std::string(field) + " not a valid object"};
                                         for (const auto& [name, range] : declared) list[name] = range;
                                         return std::nullopt;
                                       }});
    if (error) {
      sayLine(tr("Fehler beim Eintragen der Abhängigkeiten: %s", {error->text}));
      ++state.failedFiles;
    }
    return std::nullopt;
  }

  Ended operator()(const TextEditStep& step) {
    auto failedEdit = [&](const Error& error) {
      sayLine(tr("Fehler beim Anpassen von %s: %s", {step.path, error.text}));
      ++state.failedFiles;
    };
    EntryStatus entry = inspectEntry(step.path);
    if (entry.error) {
      failedEdit(*entry.error);
      return std::nullopt;
    }
    if (entry.kind == EntryKind::Missing) {
      sayLine(tr("Hinweis: %s bleibt, wie der Generator es schrieb: die Datei fehlt (geplant war: %s).",
                 {step.path, step.purpose}));
      return std::nullopt;
    }
    std::variant<std::string, Error> content = readRegularFile(step.path, maxEditedFileBytes + 1);
    if (auto* error = std::get_if<Error>(&content)) {
      failedEdit(*error);
      return std::nullopt;
    }
    if (std::get<std::string>(content).size() > maxEditedFileBytes) {
      failedEdit(Error{tr("die Datei ist größer als %s MiB; so groß schreibt sie kein Generator, sie bleibt unverändert",
                          {std::to_string(maxEditedFileBytes / (1024 * 1024))})});
      return std::nullopt;
    }
    EditedText edited = applyReplacements(std::get<std::string>(content), step.replacements);
    if (!edited.missing.empty()) {
      sayLine(tr("Hinweis: %s bleibt, wie der Generator es schrieb: der erwartete Text fehlt (geplant war: %s).",
                 {step.path, step.purpose}));
      return std::nullopt;
    }
    if (!edited.changed) return std::nullopt;
    if (MaybeError error = writeProjectFile(step.path, edited.text)) failedEdit(*error);
    return std::nullopt;
  }
};

std::string withErrorsLine(const RunState& state) {
  std::vector<std::string> parts;
  if (state.failedCommands > 0) {
    const auto count = static_cast<unsigned long>(state.failedCommands);
    parts.push_back(trCount("%s Befehl ist fehlgeschlagen", "%s Befehle sind fehlgeschlagen", count,
                            {std::to_string(count)}));
  }
  if (state.failedFiles > 0) {
    const auto count = static_cast<unsigned long>(state.failedFiles);
    parts.push_back(trCount("%s Datei konnte nicht geschrieben werden", "%s Dateien konnten nicht geschrieben werden",
                            count, {std::to_string(count)}));
  }
  if (state.changedFiles > 0) {
    const auto count = static_cast<unsigned long>(state.changedFiles);
    parts.push_back(trCount("%s Datei blieb, weil sie sich seit der Prüfung verändert hat",
                            "%s Dateien blieben, weil sie sich seit der Prüfung verändert haben", count,
                            {std::to_string(count)}));
  }
  for (const std::string& directory : state.skippedDirectories) {
    parts.push_back(tr("die Schritte in %s wurden übersprungen", {directory}));
  }
  std::string list;
  for (std::size_t i = 0; i < parts.size(); ++i) list += (i > 0 ? ", " : "") + parts[i];
  return tr("Das Projekt wurde mit Fehlern erstellt: %s.", {list});
}

// What killed runs left beside the files this one writes goes first: one
// look into each directory that holds some of them.
void removeLeftovers(const Plan& plan) {
  std::vector<std::pair<std::string, std::vector<std::string>>> byDirectory;
  // The plan's paths are clean already (joinPath for the one it joins).
  auto note = [&](std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view directory = slash == std::string_view::npos ? "." : path.substr(0, slash);
    auto it = std::find_if(byDirectory.begin(), byDirectory.end(), [&](const auto& d) { return d.first == directory; });
    if (it == byDirectory.end()) it = byDirectory.insert(byDirectory.end(), {std::string(directory), {}});
    it->second.emplace_back(slash == std::string_view::npos ? path : path.substr(slash + 1));
  };
  for (const Step& step : plan.steps) {
    if (const auto* file = std::get_if<FileStep>(&step.action)) note(file->path);
    if (const auto* edit = std::get_if<PackageJsonStep>(&step.action)) note(joinPath(edit->frontendDir, "package.json"));
    if (const auto* edit = std::get_if<TextEditStep>(&step.action)) note(edit->path);
    if (const auto* edit = std::get_if<PackageScriptsStep>(&step.action)) note(joinPath(edit->packageDir, "package.json"));
    if (const auto* edit = std::get_if<DependenciesStep>(&step.action)) note(joinPath(edit->packages.dir, "package.json"));
  }
  for (const auto& [directory, names] : byDirectory) removeStaleTemporaryFiles(directory, names);
}

}  // namespace

Outcome executePlan(const Plan& plan, const Preflight& checks, const ProgressDisplay& display) {
  const auto started = std::chrono::steady_clock::now();
  removeLeftovers(plan);
  RunState state;
  state.display = display;
  for (const Step& step : plan.steps) state.commandCount += commandsOf(step);
  Runner runner{checks, state};
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const Step& step = plan.steps[i];
    // A step of a lane whose generator failed does not run (its commands
    // keep their numbers).
    if (step.lane != Lane::None &&
        std::find(state.closedLanes.begin(), state.closedLanes.end(), step.lane) != state.closedLanes.end()) {
      state.commandNumber += commandsOf(step);
      continue;
    }
    // A stop signal between steps: nothing further is run or written.
    if (int signal = pendingInterruption()) return interrupted(signal);
    runner.index = i;
    runner.lane = step.lane;
    if (Ended ended = std::visit(runner, step.action)) return *ended;
  }
  if (failed(state)) {
    if (plan.successLine) sayLine(withErrorsLine(state));
    return exitOne();
  }
  if (plan.successLine) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    sayLine(display.steps ? successLineWithTime(display, *plan.successLine, elapsed) : *plan.successLine);
  }
  for (const std::string& line : plan.nextSteps) sayLine(line);
  return state.noRepository ? exitOne() : Outcome{};
}
