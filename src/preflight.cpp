#include "preflight.h"

#include <algorithm>

#include "file_system.h"
#include "file_writers.h"
#include "captured_command.h"
#include "first_commit.h"
#include "messages.h"
#include "node_tools.h"
#include "path_walk.h"
#include "text.h"

namespace {

// The project directory as the checks see it: the real one, or (for a dry
// run of a directory still to be made) an empty one that takes everything.
// Its directories are each opened once for all the checks (the walks).
struct Project {
  bool exists = true;
  std::string nearestExisting;  // when it does not exist: where it would be made
  WalkMemo* walks = nullptr;

  EntryStatus inspect(const std::string& path, std::string_view shownAs = {}) const {
    return exists ? inspectEntry(path, shownAs, walks) : EntryStatus{};
  }
  MaybeError directories(const std::string& path, std::string_view shownAs,
                         const std::vector<std::string>& willExist) const {
    return exists ? predictProjectDirectories(path, shownAs, willExist, walks) : std::nullopt;
  }
  WriteForecast write(const std::string& path, std::string_view shownAs,
                      const std::vector<std::string>& willExist) const {
    return exists ? forecastWrite(path, shownAs, willExist, walks) : WriteForecast{};
  }
};

std::string notADirectoryLine(const std::string& directory) {
  return tr("Fehler: %s ist kein Verzeichnis; dort legt der Generator sein Verzeichnis an. Es wird nichts ausgeführt.",
            {directory});
}

std::string directoryAtFileLine(const std::string& path) {
  return tr("Fehler: %s ist ein Verzeichnis; an seiner Stelle schreibt geruest eine Projektdatei. Es wird nichts "
            "ausgeführt.",
            {path});
}

std::string panicLine(const Error& error) { return "panic: " + error.text; }

// Walks the steps as the run would, with what the earlier ones leave.
struct Simulation {
  const Project& project;
  Preflight& checks;
  std::vector<std::string> willExist{};  // directories that earlier steps make
  std::vector<Lane> closed{};
  bool ended = false;
  bool failures = false;  // a step before will fail and count
  // A lane's step that ends the run ends its lane; the other lanes beside
  // it go on, and the run ends after them.
  Lane lane = Lane::None;  // of the step looked at
  std::vector<Lane> endedLanes{};

  void fail(Forecast& forecast, Forecast::Effect effect, std::string line, int exitStatus = 0) {
    if (effect == Forecast::Effect::Counted || effect == Forecast::Effect::ClosesLane) failures = true;
    forecast.effect = effect;
    forecast.line = std::move(line);
    forecast.exitStatus = exitStatus;
    if (effect != Forecast::Effect::EndsRun) return;
    if (lane == Lane::None) {
      ended = true;
    } else {
      endedLanes.push_back(lane);
    }
  }

  void stop(std::string line) { checks.stops.push_back({std::move(line)}); }

  // What stops the run before it starts is looked for in every step, also
  // in those that a failure would keep from running.
  void stopsOf(const Step& step, bool reached) {
    if (!project.exists) return;
    if (const auto* guard = std::get_if<GuardStep>(&step.action)) {
      std::vector<std::string> missing;
      for (const std::string& directory : guard->directories) {
        // Below a directory that is not there, nothing is.
        if (std::any_of(missing.begin(), missing.end(),
                        [&](const std::string& m) { return directory.starts_with(m + "/"); })) {
          continue;
        }
        const EntryKind kind = project.inspect(directory).kind;
        if (kind == EntryKind::SymbolicLink) stop(linkedDirectoryLine(directory));
        if (kind == EntryKind::Missing) missing.push_back(directory);
      }
    } else if (const auto* generator = std::get_if<GeneratorStep>(&step.action)) {
      // The generator would write through a link, or fail on a file.
      switch (project.inspect(generator->directory).kind) {
        case EntryKind::SymbolicLink:
          stop(linkedDirectoryLine(generator->directory));
          break;
        case EntryKind::RegularFile:
        case EntryKind::Other:
          stop(notADirectoryLine(generator->directory));
          break;
        default:
          break;
      }
    } else if (std::holds_alternative<PackageScriptsStep>(step.action) ||
               std::holds_alternative<PackageJsonStep>(step.action)) {
      // The frontend's is the generator's to make: one that is absent is fine.
      packageFileStops(*editedFile(step.action));
    } else if (const auto* file = std::get_if<FileStep>(&step.action)) {
      // Found at once rather than as an abort after every command. A step
      // that runs looks for itself (it walks to the file anyway).
      if (!reached && file->rule == FileStep::Rule::Replace && !madeByGenerator(step.lane) &&
          project.inspect(file->path).kind == EntryKind::Directory) {
        stop(directoryAtFileLine(file->path));
      }
    }
  }

  // npm writes its installs into the package.json it finds, and the edits
  // replace it: a link there would take them into a file outside the
  // project, and what is no regular file fails only after the commands.
  void packageFileStops(const std::string& path) {
    const EntryStatus status = project.inspect(path);
    if (status.error) return;  // the step meets it and says so
    switch (status.kind) {
      case EntryKind::SymbolicLink:
        stop(tr("Fehler: %s ist ein symbolischer Link; npm und geruest schrieben durch ihn in eine Datei außerhalb "
                "des Projekts. Es wird nichts ausgeführt.",
                {shownName(path)}));
        break;
      case EntryKind::Directory:
      case EntryKind::Other:
        stop(tr("Fehler: %s ist keine reguläre Datei; dort schreiben npm und geruest die package.json des Projekts. "
                "Es wird nichts ausgeführt.",
                {shownName(path)}));
        break;
      default:
        break;
    }
  }

  void operator()(const GuardStep&, const Step&, Forecast&) {}
  void operator()(const CommandStep&, const Step&, Forecast&) {}
  void operator()(const RemoveGitStep&, const Step&, Forecast&) {}
  // What keeps the repository from being made that is there already; what
  // the run's own steps add (a generator's .git, what .gitignore lets into
  // the commit) is found by the run.
  void operator()(const RepositoryStep& step, const Step&, Forecast& forecast) {
    if (failures) {
      fail(forecast, Forecast::Effect::Reported, noRepositoryAfterFailuresLine());
      return;
    }
    const RepositoryCheck check = checkForRepository(step, project.exists, project.nearestExisting);
    if (check.whyNot) fail(forecast, Forecast::Effect::Counted, *check.whyNot);
  }
  void operator()(const PackageJsonStep&, const Step&, Forecast&) {}
  // In a package.json that a command of the run makes.
  void operator()(const PackageScriptsStep&, const Step&, Forecast&) {}
  // Edits of what a generator makes: nothing of them stands there before it.
  void operator()(const TextEditStep&, const Step&, Forecast&) {}
  // In a package.json that a command or the generator of the run makes;
  // the registry is asked only by the run.
  void operator()(const DependenciesStep&, const Step&, Forecast&) {}

  void operator()(const DirectoryStep& step, const Step&, Forecast& forecast) {
    EntryStatus status = project.inspect(step.path, step.shownAs);
    forecast.entry = status.kind == EntryKind::Missing ? Forecast::Entry::New : Forecast::Entry::Exists;
    if (step.rule == DirectoryStep::Rule::ExitOne) {
      if (MaybeError error = project.directories(step.path, step.shownAs, willExist)) {
        fail(forecast, Forecast::Effect::EndsRun, failureLine(step.failureText, *error), 1);
        return;
      }
      willExist.push_back(cleanPath(step.path));
      return;
    }
    // A workspace default's directory: an existing entry of any kind is
    // left alone; the files in it meet what stands there.
    if (status.error) {
      fail(forecast, Forecast::Effect::Reported, failureLine(step.failureText, *status.error));
    } else if (status.kind == EntryKind::Missing) {
      if (MaybeError error = project.directories(step.path, step.shownAs, willExist)) {
        fail(forecast, Forecast::Effect::Reported, failureLine(step.failureText, *error));
      } else {
        willExist.push_back(cleanPath(step.path));
      }
    }
  }

  void operator()(const GeneratorStep& step, const Step& planned, Forecast& forecast) {
    // A package.json already there is never taken for the generator's work.
    if (project.inspect(joinPath(step.directory, "package.json")).kind == EntryKind::Missing) return;
    fail(forecast, Forecast::Effect::ClosesLane,
         laneSkippedLine(step.directory, generatorFailure(step, true, true, false)));
    closed.push_back(planned.lane);
  }

  void operator()(const FileStep& step, const Step& planned, Forecast& forecast) {
    if (step.rule == FileStep::Rule::IfMissing) {
      ifMissing(step, planned, forecast);
      return;
    }
    forecast.rendered = step.literal ? std::variant<std::string, Error>(std::string(step.text))
                                     : renderProjectFile(step.text, *step.data);
    // Written only after the generator made its directory: what stands
    // there now says nothing about that.
    if (madeByGenerator(planned.lane)) {
      forecast.entry =
          project.inspect(step.path).kind == EntryKind::Missing ? Forecast::Entry::New : Forecast::Entry::Replaced;
    } else {
      const WriteForecast write = project.write(step.path, {}, willExist);
      if (write.entry.kind == EntryKind::Directory) stop(directoryAtFileLine(step.path));
      forecast.entry = write.entry.kind == EntryKind::Missing ? Forecast::Entry::New : Forecast::Entry::Replaced;
      if (write.entry.kind != EntryKind::Missing && write.entry.kind != EntryKind::Directory) {
        const std::string* text = std::get_if<std::string>(&*forecast.rendered);
        const Compared compared = compareWithFile(step.path, text ? *text : std::string_view{}, project.walks);
        forecast.inspected = compared.identity;
        if (text && compared.same) {
          forecast.entry = Forecast::Entry::Unchanged;
          return;
        }
      }
      // Asked about even when its write will fail: the run means to replace it.
      if (forecast.entry == Forecast::Entry::Replaced) checks.replaced.push_back(step.path);
      if (write.error) {
        fail(forecast, Forecast::Effect::EndsRun, panicLine(*write.error), 2);
        return;
      }
    }
    if (const Error* error = std::get_if<Error>(&*forecast.rendered)) {
      fail(forecast, Forecast::Effect::EndsRun, panicLine(*error), 2);
    }
  }

  void ifMissing(const FileStep& step, const Step& planned, Forecast& forecast) {
    if (madeByGenerator(planned.lane)) {
      forecast.entry = project.inspect(step.path, step.shownAs).kind == EntryKind::Missing ? Forecast::Entry::New
                                                                                          : Forecast::Entry::Exists;
      return;
    }
    const WriteForecast write = project.write(step.path, step.shownAs, willExist);
    // Whether it exists cannot be learnt, which is no "exists".
    if (write.entry.error) {
      fail(forecast, Forecast::Effect::Counted, failureLine(step.failureText, *write.entry.error));
      return;
    }
    if (write.entry.kind != EntryKind::Missing) {
      forecast.entry = Forecast::Entry::Exists;
      return;
    }
    forecast.entry = Forecast::Entry::New;
    if (write.error) fail(forecast, Forecast::Effect::Counted, failureLine(step.failureText, *write.error));
  }
};

}  // namespace

std::string linkedDirectoryLine(const std::string& directory) {
  return tr("Fehler: %s ist ein symbolischer Link. In ein Verzeichnis, das über einen Link erreicht wird, schreibt "
            "geruest nicht; es wird nichts weiter ausgeführt.",
            {directory});
}

std::string laneSkippedLine(std::string_view directory, std::string_view why) {
  return tr("Die Schritte in %s werden übersprungen: %s.", {directory, why});
}

std::string generatorFailure(const GeneratorStep& step, bool packageBefore, bool commandSucceeded, bool packageAfter) {
  const std::string package = joinPath(step.directory, "package.json");
  if (packageBefore) return tr("%s bestand schon vor %s", {package, step.name});
  if (!commandSucceeded) return tr("%s ist fehlgeschlagen", {step.name});
  if (!packageAfter) return tr("%s hat keine %s angelegt", {step.name, package});
  return {};
}

std::string replacedListHeading() { return tr("Diese Dateien gibt es schon, mit anderem Inhalt:"); }

std::string replaceQuestion() { return tr("Diese Dateien werden ersetzt. Fortfahren? (j/n): "); }

std::string replaceRefusedLine() {
  return tr("Mit --yes ersetzt geruest vorhandene Dateien nur zusammen mit --overwrite; es wird nichts ausgeführt.");
}

std::string replacedLine(std::string_view path) { return tr("Ersetzt: %s", {path}); }

Preflight checkPlan(const Plan& plan, bool projectExists, const std::string& nearestExisting) {
  WalkMemo walks;
  const Project project{projectExists, nearestExisting, &walks};
  Preflight checks;
  checks.steps.resize(plan.steps.size());
  Simulation simulation{project, checks};
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const Step& step = plan.steps[i];
    Forecast& forecast = checks.steps[i];
    auto among = [&](const std::vector<Lane>& lanes) {
      return step.lane != Lane::None && std::find(lanes.begin(), lanes.end(), step.lane) != lanes.end();
    };
    if (step.lane == Lane::None && !simulation.endedLanes.empty()) simulation.ended = true;
    simulation.lane = step.lane;
    forecast.reached = !simulation.ended && !among(simulation.closed) && !among(simulation.endedLanes);
    simulation.stopsOf(step, forecast.reached);
    if (forecast.reached) std::visit([&](const auto& action) { simulation(action, step, forecast); }, step.action);
  }
  return checks;
}

ManagerCheck checkManager(std::string_view name) {
  ManagerCheck check;
  if (name == "npm") return check;
  const CapturedOutput answer = runCaptured(managerVersionCommand(name));
  check.interruptedBy = answer.interruptedBy;
  const std::string hint = managerInstallHint(name);
  if (!answer.found) {
    check.missing = tr("Fehler: der Paketmanager %s ist nicht auf PATH; zu haben mit „%s“. Es wurde nichts erstellt.",
                       {name, hint});
    return check;
  }
  std::string version = answer.out.substr(0, answer.out.find_first_of("\r\n"));
  if (!answer.succeeded || !isVersionText(version)) {
    check.missing = tr("Fehler: der Paketmanager %s antwortet auf „%s --version“ mit keiner Version; zu haben mit „%s“. "
                       "Es wurde nichts erstellt.",
                       {name, name, hint});
    return check;
  }
  check.version = std::move(version);
  check.manager = name == "pnpm" ? PackageManager::Pnpm
                  : name == "bun" ? PackageManager::Bun
                                  : yarnByVersion(check.version);
  return check;
}

Consent consentFor(const Preflight& checks, bool overwrite, bool yes, bool answersFromTerminal) {
  if (checks.replaced.empty()) return Consent::NotNeeded;
  if (overwrite) return Consent::Given;
  if (yes) return Consent::Refused;
  return answersFromTerminal ? Consent::Ask : Consent::Named;
}
