#include "node_check.h"

#include "captured_command.h"
#include "messages.h"
#include "node_tools.h"

NodeCheck checkNode(char kind, std::string_view server, std::string_view frontend, bool atTerminal, bool yes,
                    PackageManager manager) {
  NodeCheck check;
  check.needed = nodeNeededFor(kind, server, frontend, manager);
  // A piped run without --yes is a script that has always run this way: it
  // gets neither a new line nor a new question.
  if (!atTerminal && !yes) return check;
  // Not found, or an answer that is no version: the commands will tell.
  CapturedOutput answer = runCaptured(nodeVersionCommand());
  check.interruptedBy = answer.interruptedBy;
  if (answer.succeeded) check.found = parseNodeVersion(answer.out);
  check.warn = check.found.has_value() && !satisfies(*check.found, check.needed);
  check.ask = check.warn && atTerminal && !yes;
  return check;
}

std::string nodeWarningLine(const NodeCheck& check) {
  return tr("Warnung: Dieses Projekt braucht Node.js %s; gefunden wurde Node.js %s.",
            {rangeText(check.needed), check.found ? versionText(*check.found) : "?"});
}

std::string nodeCheckForDryRun(const NodeCheck& check) {
  if (!check.warn) return {};
  std::string text = nodeWarningLine(check) + "\n";
  if (check.ask) text += tr("Ein echter Lauf fragt hier, ob er trotzdem fortfahren soll.") + "\n";
  return text;
}

std::string goOnWithThisNodePrompt() { return tr("Möchtest du trotzdem fortfahren? (j/n, Enter für n): "); }
