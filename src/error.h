#pragma once

#include <optional>
#include <string>

// A failure handed back to the caller, with the text that reports it.
struct Error {
  std::string text;
};

// No value means success.
using MaybeError = std::optional<Error>;

// How a scaffolder's run ends. main is the one place that reports an abort
// ("panic: " and the text on standard error, exit status 2).
struct Outcome {
  int exitStatus = 0;
  std::optional<std::string> panic;
};

inline Outcome abortWith(const Error& error) { return Outcome{2, error.text}; }
