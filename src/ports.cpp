#include "ports.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "answers.h"
#include "confirmation.h"
#include "console.h"
#include "file_system.h"
#include "messages.h"
#include "text.h"

namespace {

constexpr std::int64_t largestPort = 65535;

using Result = PortProbe::Result;

PortProbe failedBy(int error) {
  if (error == EADDRINUSE) return PortProbe{Result::InUse, 0};
  if (error == EACCES) return PortProbe{Result::NotPermitted, 0};
  return PortProbe{Result::Unknown, error};
}

// One socket on the wildcard address: IPv6 that also takes IPv4 where the
// system has IPv6, IPv4 otherwise.
PortProbe probeListen(std::uint16_t port) {
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ipv6 = fd >= 0;
  if (!ipv6 && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT)) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return PortProbe{Result::Unknown, errno};

  int on = 1;
  int off = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int bound;
  if (ipv6) {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // With SO_REUSEADDR the bind can succeed where a listener holds the port;
  // listen then says EADDRINUSE.
  int error = bound == 0 && ::listen(fd, 1) == 0 ? 0 : errno;
  ::close(fd);
  if (error == 0) return PortProbe{Result::Free, 0};
  return failedBy(error);
}


const Service* takenBy(const TakenPorts& taken, std::int64_t port) {
  for (const auto& [takenPort, service] : taken) {
    if (takenPort == port) return &service;
  }
  return nullptr;
}

// Each service's sentences whole, so that a language can name it as its
// grammar wants.
std::string portPrompt(Service service, std::int64_t defaultPort) {
  const std::string port = std::to_string(defaultPort);
  switch (service) {
    case Service::Backend:
      return tr("Gib den Port für Backend ein (Drücke Enter für den Standardwert %s): ", {port});
    case Service::Nginx:
      return tr("Gib den Port für nginx ein (Drücke Enter für den Standardwert %s): ", {port});
    case Service::Frontend:
      break;
  }
  return tr("Gib den Port für Frontend ein (Drücke Enter für den Standardwert %s): ", {port});
}

std::string takenLine(std::int64_t port, Service service) {
  const std::string number = std::to_string(port);
  switch (service) {
    case Service::Backend:
      return tr("Port %s ist schon für Backend gewählt. Bitte gib einen anderen Port ein.", {number});
    case Service::Nginx:
      return tr("Port %s ist schon für nginx gewählt. Bitte gib einen anderen Port ein.", {number});
    case Service::Frontend:
      break;
  }
  return tr("Port %s ist schon für Frontend gewählt. Bitte gib einen anderen Port ein.", {number});
}

}  // namespace

PortProbe probePort(std::int64_t port) {
  if (port < 0 || port > largestPort) return PortProbe{Result::InUse, 0};
  return probeListen(static_cast<std::uint16_t>(port));
}

bool isPortAvailable(std::int64_t port) { return probePort(port).result == Result::Free; }

std::string portProblemLine(std::int64_t port, const PortProbe& probe) {
  switch (probe.result) {
    case Result::Free:
      return {};
    case Result::InUse:
      return tr("Port %s ist bereits belegt.", {std::to_string(port)});
    case Result::NotPermitted:
      return tr("Port %s darf dieser Benutzer nicht öffnen.", {std::to_string(port)});
    case Result::Unknown:
      return tr("Port %s konnte nicht geprüft werden: %s", {std::to_string(port), describeErrno(probe.error)});
  }
  return {};
}

std::variant<std::int64_t, Unanswered> getPort(Input& in, const PortQuestion& question, Rejections rejections) {
  const std::string prompt = portPrompt(question.service, question.defaultPort);
  for (;;) {
    Answer answer = readAnswer(in, prompt);
    if (answer.kind == AnswerKind::EndOfInput) return Unanswered::InputEnded;
    if (answer.kind == AnswerKind::Interrupted) return Unanswered::Interrupted;
    std::string_view portInput = trimWhiteSpace(answer.text);

    std::optional<std::int64_t> parsedPort;
    if (answer.kind == AnswerKind::Line) {
      parsedPort = portInput.empty() ? std::optional<std::int64_t>(question.defaultPort) : portFromAnswer(portInput);
    }
    if (!parsedPort) {
      sayLine(tr("Ungültiger Port. Bitte gib eine gültige Portnummer ein."));
      if (oneMoreRejection(rejections)) return Unanswered::TooManyInvalid;
      continue;
    }
    // nginx would proxy to itself, or two servers fight over one port.
    if (const Service* service = takenBy(question.taken, *parsedPort)) {
      sayLine(takenLine(*parsedPort, *service));
      if (oneMoreRejection(rejections)) return Unanswered::TooManyInvalid;
      continue;
    }
    if (portInput.empty()) return *parsedPort;  // the default is taken unprobed

    PortProbe probe = probePort(*parsedPort);
    if (probe.result == Result::Free) return *parsedPort;
    sayLine(portProblemLine(*parsedPort, probe));
    Asked<bool> confirmation = askYesNo(in, rejections, tr("Möchtest du fortfahren? (j/n): "));
    if (auto* unanswered = std::get_if<Unanswered>(&confirmation)) return *unanswered;
    if (std::get<bool>(confirmation)) return *parsedPort;
    // "n" turns the port down: that answer is rejected like any other.
    if (oneMoreRejection(rejections)) return Unanswered::TooManyInvalid;
  }
}
