#pragma once

#include <optional>
#include <string>

// A failure handed back to the caller, with the text that reports it.
struct Error {
  std::string text;
};

// No value means success.
using MaybeError = std::optional<Error>;
