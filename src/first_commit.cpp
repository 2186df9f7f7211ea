#include "first_commit.h"

#include "captured_command.h"
#include "console.h"
#include "file_system.h"
#include "messages.h"
#include "shell_words.h"

RepositoryCheck checkForRepository(const RepositoryStep& step) {
  RepositoryCheck check;
  auto whyNot = [&](std::string line) {
    check.whyNot = std::move(line);
    return check;
  };
  if (programPath(step.git.init).empty()) {
    return whyNot(tr("Es wurde kein Git-Repository angelegt: git ist nicht im PATH."));
  }
  // git decides what a work tree is (GIT_DIR, a .git file of a worktree, a
  // ceiling): a repository inside one would be nested in the user's own.
  CapturedOutput inside = runCaptured(step.git.insideWorkTree);
  if (inside.interruptedBy != 0) return RepositoryCheck{std::nullopt, inside.interruptedBy};
  if (inside.succeeded) {
    return whyNot(tr("Es wurde kein Git-Repository angelegt: das Projektverzeichnis liegt schon in einem "
                     "Git-Arbeitsbaum."));
  }
  // Something git does not take for a repository is still not ours to replace.
  if (inspectEntry(".git").kind != EntryKind::Missing) {
    return whyNot(tr("Es wurde kein Git-Repository angelegt: im Projektverzeichnis steht schon ein .git."));
  }
  for (const std::string& nested : step.nestedRepositories) {
    if (inspectEntry(nested).kind == EntryKind::Missing) continue;
    return whyNot(tr("Es wurde kein Git-Repository angelegt: %s ist ein Repository für sich, dessen Dateien der erste "
                     "Commit nicht aufnähme.",
                     {nested}));
  }
  for (const Command* identity : {&step.git.authorIdentity, &step.git.committerIdentity}) {
    CapturedOutput known = runCaptured(*identity);
    if (known.interruptedBy != 0) return RepositoryCheck{std::nullopt, known.interruptedBy};
    if (!known.succeeded) {
      return whyNot(tr("Es wurde kein Git-Repository angelegt: git fehlt der Name oder die E-Mail-Adresse für den "
                       "Commit (einzurichten mit git config --global user.name und user.email)."));
    }
  }
  return check;
}

void removeMadeRepository(const RepositoryStep& step) {
  // The check found no .git, so whatever directory stands there now is the
  // commands' own; anything else is left alone.
  if (inspectEntry(".git").kind != EntryKind::Directory) {
    sayLine(tr("Es wurde kein Git-Repository angelegt."));
    return;
  }
  if (runCaptured(step.git.removeRepository).succeeded) {
    sayLine(tr("Es wurde kein Git-Repository angelegt; das angefangene .git wurde wieder entfernt."));
  } else {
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
