#pragma once

#include <string>
#include <variant>

#include "answers.h"
#include "config.h"
#include "console.h"

struct DialogueResult {
  char option = 'a';  // 'a' small web, 'b' medium, 'c' React Native
  Config config;
};

// The dialogue stopped: why, and for a usage error (an option that does not
// fit the kind chosen at the menu) its line.
struct DialogueStop {
  enum class Why { InputEnded, Interrupted, TooManyInvalid, UsageError } why = Why::InputEnded;
  std::string usageError;
};

// Asks what the command line left open, in the order menu, name, framework,
// ports, and builds the Config. `interactive`: the answers come from a
// terminal (no limit on rejected answers; otherwise each question takes at
// most maxRejectedAnswers in all). With answers.yes, nothing is read.
// Ports from options or --yes are probed; one in use is kept with a warning.
std::variant<DialogueResult, DialogueStop> runDialogue(Input& in, const Answers& answers, bool interactive);

// How a question left unanswered stops the run, the dialogue's and those
// asked after it alike.
DialogueStop stopFor(Unanswered why);

// Printed when the input ends before a prompt is answered.
std::string inputEndedLine();
// Printed when the answers keep being rejected and no terminal is there to fix them.
std::string tooManyRejectionsLine();
