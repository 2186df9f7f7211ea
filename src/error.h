#pragma once

#include <optional>
#include <string>
#include <string_view>

// A failure handed back to the caller, with the text that reports it.
struct Error {
  std::string text;
};

// No value means success.
using MaybeError = std::optional<Error>;

// A text of the C library ("No such file or directory", "Killed") as ours
// read: its first letter in lower case; acronyms ("CPU time ...") stay.
std::string systemText(std::string text);

// The system's description of an errno value, in lower case, in English
// whatever the locale ("no such file or directory").
std::string describeErrno(int errorNumber);

// "<operation> <path>: <description>"
Error pathError(std::string_view operation, std::string_view path, int errorNumber);
