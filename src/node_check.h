#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "node_requirements.h"
#include "package_manager.h"

// Whether the Node.js on PATH is one the chosen project works with: made
// once after the dialogue, before anything is made, and read by the real run
// and the dry run alike.
struct NodeCheck {
  std::optional<NodeVersion> found;  // none: no node on PATH, or no version in its answer
  VersionRange needed;
  bool warn = false;  // found, and not one of `needed`
  bool ask = false;   // warn, and the answer comes from a terminal: go on?
  int interruptedBy = 0;  // a stop signal arrived while node ran
};

// `atTerminal`: the answers come from a terminal; `yes`: --yes. Neither:
// nothing is asked, not even node.
NodeCheck checkNode(char kind, std::string_view server, std::string_view frontend, bool atTerminal, bool yes,
                    PackageManager manager);

// "Warnung: Dieses Projekt braucht Node.js …; gefunden wurde Node.js …."
std::string nodeWarningLine(const NodeCheck& check);

// The same for the dry run, with what a real run would do next.
std::string nodeCheckForDryRun(const NodeCheck& check);

// The question after the warning: go on with that Node.js? (j/n, Enter: n)
std::string goOnWithThisNodePrompt();
