#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "answers.h"
#include "console.h"

// How a probe went. Unknown: the probe itself failed (no socket to be had,
// a bind refused for another reason than the port), with the errno.
struct PortProbe {
  enum class Result { Free, InUse, NotPermitted, Unknown } result = Result::Free;
  int error = 0;  // Unknown: why
};

// Tries to listen on the port on all local interfaces and closes at once.
// NotPermitted: this user may not open it (a port below 1024, say). A number
// that is no TCP port is never free (it must not wrap).
PortProbe probePort(std::int64_t port);
bool isPortAvailable(std::int64_t port);

// The line that says why a probed port is a problem; empty for a free port.
std::string portProblemLine(std::int64_t port, const PortProbe& probe);

// The ports already chosen for the project's other services.
using TakenPorts = std::vector<std::pair<std::int64_t, Service>>;

struct PortQuestion {
  std::int64_t defaultPort = 0;
  Service service = Service::Backend;
  TakenPorts taken;
};

// Asks for a port until one is chosen: an empty answer takes the default
// (unprobed), a typed port is probed and, when it is in use, not allowed or
// could not be probed, taken only after a confirmation. A port already taken
// by another service of the project is refused. Every rejected answer counts,
// those at the confirmation and an "n" there too, so that no answers can
// keep the question open for ever without a terminal.
std::variant<std::int64_t, Unanswered> getPort(Input& in, const PortQuestion& question, Rejections rejections);
