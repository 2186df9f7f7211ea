#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

// An optional sign and one or more decimal digits, within the signed 64-bit
// range; nothing else.
std::optional<std::int64_t> parsePortNumber(std::string_view text);

// Tries to listen on the port on all local interfaces and closes at once.
// A number that is no TCP port is never available (it must not wrap).
bool isPortAvailable(std::int64_t port);

// Asks for a port until one is chosen. An empty answer, or the end of input at
// the port prompt, takes the default. No value: a stop signal arrived, or the
// input ended at the confirmation prompt.
std::optional<std::int64_t> getPort(std::FILE* in, std::int64_t defaultPort, std::string_view serviceName);
