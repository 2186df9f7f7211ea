#pragma once

#include <cstdio>
#include <optional>

#include "config.h"

struct DialogueResult {
  char option = 'a';  // 'a' small web, 'b' medium, 'c' React Native
  Config config;
};

// The whole dialogue: menu, name, framework, ports. No value: the input ended
// before the dialogue was complete, or a stop signal arrived (see
// pendingInterruption).
std::optional<DialogueResult> runDialogue(std::FILE* in);

// Printed when the input ends before a prompt is answered.
inline constexpr const char* inputEndedMessage =
    "Die Eingabe ist zu Ende. Es wurde nichts erstellt.";
