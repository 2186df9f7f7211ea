#include "execute_plan.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <signal.h>

#include "captured_command.h"
#include "collected_output.h"
#include "console.h"
#include "file_system.h"
#include "file_writers.h"
#include "first_commit.h"
#include "messages.h"
#include "path_walk.h"
#include "package_json.h"
#include "process_tree.h"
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

int commandsOf(const Step& step) {
  if (std::holds_alternative<CommandStep>(step.action) || std::holds_alternative<GeneratorStep>(step.action) ||
      std::holds_alternative<RemoveGitStep>(step.action)) {
    return 1;
  }
  if (std::holds_alternative<RepositoryStep>(step.action)) return 3;
  return 0;
}

// What failed, but for the files left because they changed meanwhile.
int failures(const RunState& state) {
  return state.failedCommands + state.failedFiles + static_cast<int>(state.skippedDirectories.size());
}

bool failed(const RunState& state) { return failures(state) > 0 || state.changedFiles > 0; }

std::string interruptedLine(int signal) {
  return tr("Der Lauf wurde durch %s unterbrochen. Weitere Schritte werden nicht ausgeführt.", {signalName(signal)});
}

Outcome interrupted(int signal) {
  sayLine(interruptedLine(signal));
  return Outcome{0, std::nullopt, signal};
}

Outcome exitOne() { return Outcome{1, std::nullopt, 0}; }

// Each step returns the outcome that ends the run early, or nothing.
using Ended = std::optional<Outcome>;

// A command a step of a lane starts (with its step line's label, for the
// live view), and what the step does once it ended.
struct Launch {
  Command command;
  std::string label;
  std::function<Ended(const CommandResult&)> after;
};

struct Runner {
  const Preflight& checks;
  RunState& state;
  std::size_t index = 0;  // of the step being run
  Lane lane = Lane::None;  // its lane
  // Where the step's lines go: standard output, or its lane's collected output.
  CollectedOutput* collected = nullptr;
  // Set while lanes run: a step's command is handed over here instead of
  // being run and waited for, and a stop is reported once for all lanes.
  std::optional<Launch>* launched = nullptr;
  bool inLanes = false;
  // The directories a row of file steps reads and writes in, each opened
  // once for the row (see executePlan); none in lanes.
  WalkMemo* walks = nullptr;

  void say(std::string_view line) const {
    if (collected) {
      collected->add(line);
    } else {
      sayLine(line);
    }
  }

  Ended stopped(int signal) const {
    if (inLanes) return Outcome{0, std::nullopt, signal};
    return interrupted(signal);
  }

  // After npx failed: npm's configuration may have forbidden the fetch.
  void explainRefusedFetch(const std::optional<FetchConsent>& fetch) const {
    if (!fetch) return;
    const CapturedOutput setting = runCaptured(fetch->query);
    if (!setting.succeeded || trimWhiteSpace(setting.out) != "false") return;
    say(tr("Die npm-Konfiguration sagt yes=false: npx holt %s nicht ohne Zustimmung. Erlauben für einen Lauf: "
           "npm_config_yes=true vor den Befehl setzen (npm_config_yes=true geruest ...); auf Dauer: npm config set "
           "yes true.",
           {fetch->package}));
  }

  // Every command has its number from the plan, also one that is skipped.
  void announce(std::string_view label, const Command& command) {
    ++state.commandNumber;
    if (state.display.steps) {
      say(stepLine(state.display, state.commandNumber, state.commandCount, label, commandLine(command)));
    }
  }

  Ended launch(const Command& command, std::string_view label, std::function<Ended(const CommandResult&)> after) {
    if (launched) {
      *launched = Launch{command, std::string(label), std::move(after)};
      return std::nullopt;
    }
    return after(execCommand(command));
  }

  // The link checks are made before the first step (see preflight.h).
  Ended operator()(const GuardStep&) { return std::nullopt; }

  Ended operator()(const DirectoryStep& step) {
    if (step.rule == DirectoryStep::Rule::ExitOne) {
      if (MaybeError error = makeProjectDirectories(step.path, 0755)) {
        say(failureLine(step.failureText, *error));
        return exitOne();
      }
      return std::nullopt;
    }
    // The files in it fail in turn and are counted; the directory itself is not.
    if (MaybeError error = createDirIfNotExists(step.path, step.shownAs)) {
      say(failureLine(step.failureText, *error));
    }
    return std::nullopt;
  }

  Ended operator()(const CommandStep& step) { return runCommand(step.command, step.label, step.fetch); }

  // `fetch` lives as long as the plan: it is looked at once the command ended.
  Ended runCommand(const Command& command, std::string_view label, const std::optional<FetchConsent>& fetch) {
    announce(label, command);
    return launch(command, label, [this, &fetch](const CommandResult& result) -> Ended {
      if (result.interruptedBy != 0) {
        if (!result.succeeded) ++state.failedCommands;
        return stopped(result.interruptedBy);
      }
      if (!result.succeeded) {
        ++state.failedCommands;
        explainRefusedFetch(fetch);
      }
      return std::nullopt;
    });
  }

  Ended operator()(const GeneratorStep& step) {
    const std::string package = joinPath(step.directory, "package.json");
    const EntryStatus before = inspectEntry(step.directory);
    const bool packageBefore = [&] {
      const EntryStatus entry = inspectEntry(package);
      return entry.kind != EntryKind::Missing || entry.error.has_value();
    }();
    if (!step.gitDir.empty()) state.gitExistedBefore = inspectEntry(step.gitDir).kind != EntryKind::Missing;
    announce(step.label, step.command);
    return launch(step.command, step.label, [this, &step, package, before, packageBefore](const CommandResult& result) {
      return generatorEnded(step, package, before, packageBefore, result);
    });
  }

  Ended generatorEnded(const GeneratorStep& step, const std::string& package, const EntryStatus& before,
                       bool packageBefore, const CommandResult& result) {
    if (!result.succeeded) ++state.failedCommands;
    if (result.interruptedBy != 0) return stopped(result.interruptedBy);
    if (inspectEntry(step.directory).kind == EntryKind::SymbolicLink) {
      say(linkedDirectoryLine(step.directory));
      return exitOne();
    }
    const std::string why =
        generatorFailure(step, packageBefore, result.succeeded, inspectEntry(package).kind == EntryKind::RegularFile);
    if (why.empty()) return std::nullopt;

    if (!result.succeeded) explainRefusedFetch(step.fetch);
    say(laneSkippedLine(step.directory, why));
    state.closedLanes.push_back(lane);
    state.skippedDirectories.push_back(step.directory);
    // What the generator left where nothing was goes again, so that the same
    // command works once the cause is gone.
    if (before.kind == EntryKind::Missing && !before.error &&
        inspectEntry(step.directory).kind == EntryKind::Directory) {
      if (MaybeError error = removeProjectDirectory(step.directory)) {
        say(tr("%s konnte nicht entfernt werden: %s", {step.directory, error->text}));
      } else {
        say(tr("Entfernt: %s, das %s unvollständig hinterlassen hat.", {step.directory, step.name}));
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
      say(kept);
      return std::nullopt;
    }
    static const std::optional<FetchConsent> noFetch;
    return runCommand(step.command, step.label, noFetch);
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
          none(staged.remedy);
          return std::nullopt;
        }
      }
      announce(step.label, *command);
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
      const bool afterGenerator = madeByGenerator(lane);
      // It holds what would be written already: it keeps its time stamp,
      // unless it changed since the check (then it is left as well, and said).
      if (forecast.entry == Forecast::Entry::Unchanged) {
        if (!afterGenerator && !stillAsInspected(step.path, forecast.inspected, walks)) {
          changedMeanwhile(step.path, forecast);
        }
        return std::nullopt;
      }
      if (!forecast.rendered) return Outcome{2, step.path + ": not rendered before the run", 0};
      if (const Error* error = std::get_if<Error>(&*forecast.rendered)) return Outcome{2, error->text, 0};
      const std::string& text = std::get<std::string>(*forecast.rendered);
      if (afterGenerator) {
        if (MaybeError error = writeProjectFile(step.path, text, walks)) return Outcome{2, error->text, 0};
        return std::nullopt;
      }
      // The consent was given for what the checks saw: only that is replaced,
      // and a new file only where the name is still free.
      ProjectFileWrite written = writeProjectFileOverInspected(step.path, text, forecast.inspected, walks);
      if (written.error) return Outcome{2, written.error->text, 0};
      if (written.changed) changedMeanwhile(step.path, forecast);
      return std::nullopt;
    }
    // What the checks found there before the run: an entry stays (the run
    // removes none), a free name needs no second look.
    const bool clean = forecast.effect == Forecast::Effect::None;
    // (Not in a generator's lane: what stood there before it ran says nothing.)
    if (clean && forecast.entry == Forecast::Entry::Exists && !madeByGenerator(lane)) return std::nullopt;
    const bool foundFree = clean && forecast.entry == Forecast::Entry::New && !madeByGenerator(lane);
    MaybeError error = step.literal
                           ? writeFileIfNotExists(step.path, step.text, step.shownAs, foundFree, walks)
                           : writeTemplateFileIfNotExists(step.path, step.text, *step.data, step.shownAs, foundFree,
                                                          walks);
    if (error) {
      say(failureLine(step.failureText, *error));
      ++state.failedFiles;
    }
    return std::nullopt;
  }

  void changedMeanwhile(const std::string& path, const Forecast& forecast) {
    say(forecast.inspected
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
    MaybeError error = editPackageJSON(step.packageDir,
                                       {[&](PackageJSON& document) { return setPackageJSONScripts(document, step.scripts); }},
                                       walks);
    if (error) {
      say(failureLine(step.failureText, *error));
      ++state.failedFiles;
    }
    return std::nullopt;
  }

  Ended operator()(const DependenciesStep& step) {
    std::vector<std::pair<std::string, std::string>> declared;
    for (const std::string& wanted : step.packages.packages) {
      const CapturedOutput answer = runCaptured(latestVersionQuery(wanted), registryTimeLimitSeconds);
      if (answer.interruptedBy != 0) return stopped(answer.interruptedBy);
      const std::string range = answer.succeeded ? caretRangeFrom(answer.out) : "";
      if (range.empty()) {
        say(tr("Fehler: die Registry nennt keine Version von %s (%s); es wird nicht eingetragen.",
               {wanted, commandLine(latestVersionQuery(wanted))}));
        ++state.failedCommands;
        continue;
      }
      declared.emplace_back(packageNameOf(wanted), range);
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
      say(tr("Fehler beim Eintragen der Abhängigkeiten: %s", {error->text}));
      ++state.failedFiles;
    }
    return std::nullopt;
  }

  Ended operator()(const TextEditStep& step) {
    auto failedEdit = [&](const Error& error) {
      say(tr("Fehler beim Anpassen von %s: %s", {step.path, error.text}));
      ++state.failedFiles;
    };
    EntryStatus entry = inspectEntry(step.path, {}, walks);
    if (entry.error) {
      failedEdit(*entry.error);
      return std::nullopt;
    }
    if (entry.kind == EntryKind::Missing) {
      say(tr("Hinweis: %s bleibt, wie der Generator es schrieb: die Datei fehlt (geplant war: %s).",
                 {step.path, step.purpose}));
      return std::nullopt;
    }
    std::variant<std::string, Error> content = readRegularFile(step.path, maxEditedFileBytes + 1, walks);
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
      say(tr("Hinweis: %s bleibt, wie der Generator es schrieb: der erwartete Text fehlt (geplant war: %s).",
                 {step.path, step.purpose}));
      return std::nullopt;
    }
    if (!edited.changed) return std::nullopt;
    if (MaybeError error = writeProjectFile(step.path, edited.text, walks)) failedEdit(*error);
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
    if (std::optional<std::string> file = editedFile(step.action)) note(*file);
  }
  // A directory that is not there is looked for once, not again for each below it.
  WalkMemo walks;
  for (const auto& [directory, names] : byDirectory) removeStaleTemporaryFiles(directory, names, &walks);
}

// The steps that change no directory: they only read and write files in
// directories that stand already.
bool readsAndWritesFilesOnly(const StepAction& action) {
  return std::holds_alternative<FileStep>(action) || std::holds_alternative<PackageScriptsStep>(action) ||
         std::holds_alternative<PackageJsonStep>(action) || std::holds_alternative<TextEditStep>(action);
}

// --- lanes side by side -------------------------------------------------

// One lane's way through a section of the plan: its steps in order, the
// command it waits for, and where its lines go.
struct Cursor {
  Lane lane = Lane::None;  // None: the section's steps in the plan's order
  std::vector<std::size_t> steps;
  std::size_t next = 0;     // into steps
  std::size_t current = 0;  // the plan index of the step being run
  pid_t running = -1;
  std::optional<Launch> launch;
  std::unique_ptr<CollectedOutput> collected;
  bool failed = false;  // something of this lane failed: its output shows at once
  bool done = false;
  bool shown = false;  // its collected output
  // For the live view: the label of the command that runs (or ran last),
  // its number, since when, and the lane's time.
  std::string label;
  int number = 0;
  std::chrono::steady_clock::time_point since{}, doneAt{};
};

bool laneClosed(const RunState& state, Lane lane) {
  return lane != Lane::None &&
         std::find(state.closedLanes.begin(), state.closedLanes.end(), lane) != state.closedLanes.end();
}

// Runs the lane steps of a section of the plan: each lane in its own order,
// the lanes side by side (or, forced, all in the plan's order by the same
// rules). A step that ends the run ends its lane; the other lanes go on to
// their end, as each would have run alone, and the run ends after the
// section with the first such end. A stop signal ends every lane: their
// commands get it, nothing further starts. The backend's lane writes into
// collected output, shown whole when the lane failed, or else once all
// lanes are done, so that its lines never mix with the others'.
struct Section {
  const Plan& plan;
  Runner& runner;
  const std::vector<int>& numbers;  // of the commands before each step
  std::vector<Cursor> cursors;
  std::optional<Outcome> end;
  std::vector<Lane> endedLanes;

  bool endedLane(Lane lane) const { return std::find(endedLanes.begin(), endedLanes.end(), lane) != endedLanes.end(); }

  void point(Cursor& cursor) {
    runner.index = cursor.current;
    runner.lane = plan.steps[cursor.current].lane;
    runner.collected = cursor.collected.get();
  }

  void show(Cursor& cursor) {
    cursor.shown = true;
    writeOut(cursor.collected->take());
  }

  // Runs the cursor's steps until one has started a command, or it is done.
  void advance(Cursor& cursor) {
    while (!cursor.done && cursor.running < 0) {
      if (cursor.next == cursor.steps.size() || stopArrived() != 0) {
        cursor.done = true;
        break;
      }
      cursor.current = cursor.steps[cursor.next++];
      const Step& step = plan.steps[cursor.current];
      if (laneClosed(runner.state, step.lane) || endedLane(step.lane)) continue;
      point(cursor);
      runner.state.commandNumber = numbers[cursor.current];
      std::optional<Launch> launched;
      runner.launched = &launched;
      const int failedBefore = failures(runner.state);
      Ended ended = std::visit(runner, step.action);
      runner.launched = nullptr;
      if (failures(runner.state) > failedBefore) cursor.failed = true;
      if (ended) {
        endLane(cursor, *ended);
      } else if (launched) {
        start(cursor, std::move(*launched));
      }
    }
  }

  void endLane(Cursor& cursor, const Outcome& outcome) {
    if (!end) end = outcome;
    endedLanes.push_back(plan.steps[cursor.current].lane);
    cursor.failed = true;
    // In the plan's order the cursor holds the other lanes too: they go on.
    if (cursor.lane != Lane::None || outcome.interruptedBy != 0) cursor.done = true;
  }

  void start(Cursor& cursor, Launch launch) {
    StartedCommand started = startCommand(launch.command, cursor.collected ? cursor.collected->fd() : -1);
    if (started.pid > 0) {
      cursor.running = started.pid;
      cursor.launch = std::move(launch);
      cursor.label = cursor.launch->label;
      cursor.number = runner.state.commandNumber;
      cursor.since = std::chrono::steady_clock::now();
      return;
    }
    if (started.interruptedBy == 0) runner.say(commandFailedLine(launch.command, started.failure));
    after(cursor, launch, CommandResult{false, started.interruptedBy});
  }

  void after(Cursor& cursor, const Launch& launch, const CommandResult& result) {
    point(cursor);
    const int failedBefore = failures(runner.state);
    Ended ended = launch.after(result);
    if (failures(runner.state) > failedBefore) cursor.failed = true;
    if (ended) endLane(cursor, *ended);
  }

  void commandEnded(Cursor& cursor, const EndedCommand& command) {
    cursor.running = -1;
    Launch launch = std::move(*cursor.launch);
    cursor.launch.reset();
    const int stop = stopArrived();
    // What it left running is ended; the other lane's command and what runs
    // below it go on.
    std::vector<pid_t> others;
    for (const Cursor& other : cursors) {
      if (other.running > 0) others.push_back(other.running);
    }
    endLeftovers(launch.command.name, stop, others);
    point(cursor);
    // Interrupted: no failure line, the run's one line says it.
    if (stop == 0 && !command.failure.empty()) runner.say(commandFailedLine(launch.command, command.failure));
    after(cursor, launch, CommandResult{command.failure.empty(), stop});
  }

  // The live view's lines: each lane's running command and its time, or
  // that it is done.
  std::vector<std::string> statusLines(std::chrono::steady_clock::time_point started) const {
    std::vector<std::string> lines;
    const auto now = std::chrono::steady_clock::now();
    const auto since = [](auto from, auto to) { return std::chrono::duration_cast<std::chrono::milliseconds>(to - from); };
    for (const Cursor& cursor : cursors) {
      if (cursor.running > 0) {
        lines.push_back(liveStatusLine(cursor.number, runner.state.commandCount, cursor.label,
                                       commandLine(cursor.launch->command), since(cursor.since, now)));
      } else if (cursor.done && !cursor.label.empty()) {
        lines.push_back(liveDoneLine(cursor.label, since(started, cursor.doneAt)));
      } else {
        lines.emplace_back();
      }
    }
    return lines;
  }

  std::optional<Outcome> run() {
    // Blocked from the first start to the last reaping (see command_runner.h).
    const sigset_t waitSignals = commandWaitSignals();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &waitSignals, &previous);
    runner.inLanes = true;
    const auto started = std::chrono::steady_clock::now();
    const LiveView view = cursors.size() > 1 ? liveViewFor(runner.state.display, static_cast<int>(cursors.size()))
                                             : LiveView{};
    // A few frames a second: the times it shows are in tenths.
    const std::optional<std::chrono::milliseconds> frameTime =
        view.lines > 0 ? std::optional(std::chrono::milliseconds(250)) : std::nullopt;
    writeOut(liveViewStart(view));
    // After a stop, the children that have not ended graceSeconds later are
    // killed with what they started.
    std::optional<std::chrono::steady_clock::time_point> killAt;
    bool killed = false;
    for (;;) {
      std::vector<pid_t> running;
      for (Cursor& cursor : cursors) {
        advance(cursor);
        if (cursor.done && cursor.doneAt == std::chrono::steady_clock::time_point{}) {
          cursor.doneAt = std::chrono::steady_clock::now();
        }
        if (cursor.collected && cursor.done && cursor.failed && !cursor.shown) show(cursor);
        if (cursor.running > 0) running.push_back(cursor.running);
      }
      if (running.empty()) break;
      const auto now = std::chrono::steady_clock::now();
      const int stop = stopArrived();
      if (stop != 0 && !killAt) killAt = now + std::chrono::seconds(graceSeconds);
      if (killAt && !killed && now >= *killAt) {
        for (Cursor& cursor : cursors) {
          if (cursor.running > 0) killTreeAfterGrace(cursor.running, cursor.launch->command.name, stop);
        }
        killed = true;
      }
      std::optional<std::chrono::milliseconds> wait = frameTime;
      if (killAt && !killed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*killAt - now) +
                          std::chrono::milliseconds(1);
        wait = wait ? std::min(*wait, left) : left;
      }
      writeOut(liveViewFrame(view, statusLines(started)));
      const EndedCommand command = waitForAnyCommand(running, wait);
      for (Cursor& cursor : cursors) {
        if (command.pid > 0 && cursor.running == command.pid) commandEnded(cursor, command);
      }
    }
    writeOut(liveViewEnd(view));
    runner.inLanes = false;
    runner.collected = nullptr;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    for (Cursor& cursor : cursors) {
      if (cursor.collected && !cursor.shown) show(cursor);
    }
    // A stop that came when no command ran was taken by its handler just now.
    if (int signal = pendingInterruption(); signal != 0 && (!end || end->interruptedBy == 0)) {
      end = Outcome{0, std::nullopt, signal};
    }
    if (end && end->interruptedBy != 0) sayLine(interruptedLine(end->interruptedBy));
    return end;
  }
};

}  // namespace

Outcome executePlan(const Plan& plan, const Preflight& checks, const ProgressDisplay& display, LaneMode lanes) {
  const auto started = std::chrono::steady_clock::now();
  removeLeftovers(plan);
  RunState state;
  state.display = display;
  // Each step's commands keep the plan's numbers, whichever lane runs first.
  std::vector<int> numbers;
  for (const Step& step : plan.steps) {
    numbers.push_back(state.commandCount);
    state.commandCount += commandsOf(step);
  }
  Runner runner{checks, state};
  // A row of steps that only read and write files opens each directory it
  // passes once; whatever may change a directory (a command, a directory
  // step, the lanes, whose commands run beside the writes) starts afresh.
  std::unique_ptr<WalkMemo> walks;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const Step& step = plan.steps[i];
    if (!readsAndWritesFilesOnly(step.action) || step.lane != Lane::None) {
      walks.reset();
    } else if (!walks) {
      walks = std::make_unique<WalkMemo>();
    }
    runner.walks = walks.get();
    if (step.lane != Lane::None) {
      // The lane steps that stand together run as a section.
      std::size_t last = i;
      while (last < plan.steps.size() && plan.steps[last].lane != Lane::None) ++last;
      Section section{plan, runner, numbers, {}, std::nullopt, {}};
      for (std::size_t k = i; k < last; ++k) {
        const Lane lane = lanes == LaneMode::Together ? plan.steps[k].lane : Lane::None;
        auto cursor = std::find_if(section.cursors.begin(), section.cursors.end(),
                                   [&](const Cursor& c) { return c.lane == lane; });
        if (cursor == section.cursors.end()) {
          cursor = section.cursors.insert(section.cursors.end(), Cursor{});
          cursor->lane = lane;
          if (lane == Lane::Backend) cursor->collected = std::make_unique<CollectedOutput>();
          if (cursor->collected && cursor->collected->fd() < 0) cursor->collected.reset();
        }
        cursor->steps.push_back(k);
      }
      if (std::optional<Outcome> ended = section.run()) return *ended;
      i = last - 1;
      continue;
    }
    // A stop signal between steps: nothing further is run or written.
    if (int signal = pendingInterruption()) return interrupted(signal);
    state.commandNumber = numbers[i];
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
