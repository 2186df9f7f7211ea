#include "first_commit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "captured_command.h"
#include "console.h"
#include "file_system.h"
#include "messages.h"
#include "shell_words.h"

namespace {

// What git reads in every directory it adds from, before it adds: a FIFO
// there makes `git add` wait for ever, a link is not read at all.
bool readBeforeAdding(const std::filesystem::path& name) {
  return name == ".gitignore" || name == ".gitattributes";
}

// The first .gitignore or .gitattributes below the working directory that
// is no regular file; installed packages and repositories are not looked
// into (git adds nothing from them with the project's .gitignore). Empty:
// none.
std::string irregularGitFile() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator it(".", fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path name = it->path().filename();
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (fs::is_directory(status) && (name == ".git" || name == "node_modules")) {
      it.disable_recursion_pending();
      continue;
    }
    if (readBeforeAdding(name) && !fs::is_regular_file(status)) {
      return it->path().lexically_relative(".").string();
    }
  }
  return {};
}

// The staged paths of a NUL-separated list; `cut` when the answer was cut
// short (its last, partial entry is dropped).
struct StagedList {
  std::vector<std::string> paths;
  bool cut = false;
};

StagedList stagedPaths(const std::string& out) {
  StagedList list;
  list.cut = out.size() >= maxCapturedBytes;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\0', start)) != std::string::npos; start = end + 1) {
    list.paths.push_back(out.substr(start, end - start));
  }
  return list;
}

// The check's answer that no repository is made, and why.
RepositoryCheck whyNot(std::string line) { return RepositoryCheck{std::move(line), 0, ""}; }

// The check's answer when a stop signal arrived while git answered.
RepositoryCheck stopped(int signal) { return RepositoryCheck{std::nullopt, signal, ""}; }

}  // namespace

RepositoryCheck checkForRepository(const RepositoryStep& step, bool projectExists, const std::string& madeIn) {
  if (programPath(step.git.init).empty()) {
    return whyNot(tr("Es wurde kein Git-Repository angelegt: git ist nicht im PATH."));
  }
  // A directory still to be made lies in the work tree of the one it is made in.
  auto asked = [&](Command question) {
    if (!projectExists) question.workingDir = madeIn;
    return runCaptured(question);
  };
  if (projectExists || !madeIn.empty()) {
    // git decides what a work tree is (a .git file of a worktree, a
    // ceiling): a repository inside one would be nested in the user's own.
    CapturedOutput inside = asked(step.git.insideWorkTree);
    if (inside.interruptedBy != 0) return stopped(inside.interruptedBy);
    if (inside.succeeded) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: das Projektverzeichnis liegt schon in einem "
                       "Git-Arbeitsbaum."));
    }
    // git refuses a repository of another owner as if there were none; it is
    // one all the same, and a repository made here would be nested in it.
    CapturedOutput anyOwner = asked(step.git.insideAnyOwnersWorkTree);
    if (anyOwner.interruptedBy != 0) return stopped(anyOwner.interruptedBy);
    if (anyOwner.succeeded) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: das Projektverzeichnis liegt in einem "
                       "Git-Repository, das einem anderen Benutzer gehört und dem git darum nicht traut "
                       "(safe.directory)."));
    }
  }
  if (projectExists) {
    // Something git does not take for a repository is still not ours to replace.
    if (inspectEntry(".git").kind != EntryKind::Missing) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: im Projektverzeichnis steht schon ein .git."));
    }
    for (const std::string& nested : step.nestedRepositories) {
      if (inspectEntry(nested).kind == EntryKind::Missing) continue;
      return whyNot(tr("Es wurde kein Git-Repository angelegt: %s ist ein Repository für sich, dessen Dateien der "
                       "erste Commit nicht aufnähme.",
                       {nested}));
    }
    if (std::string irregular = irregularGitFile(); !irregular.empty()) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: %s ist keine gewöhnliche Datei; git liest sie, bevor "
                       "es Dateien aufnimmt.",
                       {irregular}));
    }
  }
  for (const Command* identity : {&step.git.authorIdentity, &step.git.committerIdentity}) {
    CapturedOutput known = runCaptured(*identity);
    if (known.interruptedBy != 0) return stopped(known.interruptedBy);
    if (!known.succeeded) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: git fehlt der Name oder die E-Mail-Adresse für den "
                       "Commit (einzurichten mit git config --global user.name und user.email)."));
    }
  }
  return {};
}

RepositoryCheck checkStaged(const RepositoryStep& step) {
  struct Kind {
    const Command* question;
    std::vector<std::string> entries;  // what .gitignore needs to keep them out; none: the directories asked about
  };
  const Kind kinds[] = {
      {&step.git.stagedPackages, {"node_modules/"}},
      {&step.git.stagedSecrets, {".env", ".env.*", "!.env.example"}},
      {&step.git.stagedBuildOutput, {}},
  };
  std::vector<std::string> examples;
  std::vector<std::string> entries;
  std::size_t count = 0;
  bool cut = false;
  for (const Kind& kind : kinds) {
    CapturedOutput answer = runCaptured(*kind.question);
    if (answer.interruptedBy != 0) return stopped(answer.interruptedBy);
    if (!answer.succeeded) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: git konnte nicht sagen, welche Dateien der erste "
                       "Commit aufnähme."));
    }
    StagedList staged = stagedPaths(answer.out);
    if (staged.paths.empty() && !staged.cut) continue;
    count += staged.paths.size();
    cut = cut || staged.cut;
    for (const std::string& path : staged.paths) {
      if (examples.size() < 3) examples.push_back(path);
    }
    std::vector<std::string> needed = kind.entries;
    if (needed.empty()) {
      // The build output: those of the question's directories that hold some.
      const std::vector<std::string>& args = kind.question->args;
      for (auto directory = std::find(args.begin(), args.end(), "--"); directory != args.end(); ++directory) {
        if (*directory == "--") continue;
        const bool holds = std::any_of(staged.paths.begin(), staged.paths.end(),
                                       [&](const std::string& path) { return path.starts_with(*directory + "/"); });
        if (holds) needed.push_back("/" + *directory + "/");
      }
    }
    entries.insert(entries.end(), needed.begin(), needed.end());
  }
  if (count == 0 && !cut) return {};
  std::string shown;
  for (const std::string& path : examples) shown += (shown.empty() ? "" : ", ") + shellQuote(path);
  if (cut || count > examples.size()) shown += ", …";
  std::string files = trCount("%s Datei", "%s Dateien", static_cast<unsigned long>(count), {std::to_string(count)});
  if (cut) files = tr("mehr als %s", {files});
  std::string needed;
  for (const std::string& entry : entries) needed += (needed.empty() ? "" : " ") + entry;
  RepositoryCheck check =
      whyNot(tr("Es wurde kein Git-Repository angelegt: .gitignore hält nicht fern, was nicht ins Repository "
                "gehört; der erste Commit nähme %s auf, die installierte Pakete, Umgebungsdateien oder "
                "Build-Ausgabe sind (%s).",
                {files, shown}));
  check.remedy = tr("In .gitignore fehlen diese Zeilen: %s", {needed});
  return check;
}

void removeMadeRepository(const RepositoryStep& step, const std::optional<std::string>& why) {
  // The check found no .git, so whatever directory stands there now is the
  // commands' own; anything else is left alone.
  if (inspectEntry(".git").kind != EntryKind::Directory) {
    sayLine(why ? *why : tr("Es wurde kein Git-Repository angelegt."));
    return;
  }
  if (runCaptured(step.git.removeRepository).succeeded) {
    sayLine(why ? *why + " " + tr("Das angefangene .git wurde wieder entfernt.")
                : tr("Es wurde kein Git-Repository angelegt; das angefangene .git wurde wieder entfernt."));
  } else {
    if (why) sayLine(*why);
    sayLine(tr("Das angefangene .git ließ sich nicht entfernen (%s); es ist kein vollständiges Repository.",
               {commandLine(step.git.removeRepository)}));
  }
}

std::string repositoryMadeLine() {
  return tr("Git-Repository angelegt, erster Commit: „%s“.", {firstCommitMessage()});
}

std::string noRepositoryAfterFailuresLine() {
  return tr("Es wurde kein Git-Repository angelegt: der Lauf hatte Fehler.");
}

std::string byHandLine(const RepositoryStep& step) {
  return tr("Das Projekt selbst ist vollständig. Das Repository von Hand anlegen, sobald das behoben ist: %s",
            {step.byHand});
}
