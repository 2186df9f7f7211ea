#include "answers.h"

#include <limits>

#include "messages.h"
#include "text.h"

namespace {

std::string portText(std::int64_t value) { return std::to_string(value); }

// "--nginx-port=8800 ist schon --backend-port=8800; …", or, when the other
// port is the default that --yes takes (no otherOption), that default for
// its service.
std::string samePortLine(const char* option, const std::string& port, const char* otherOption, Service otherService) {
  if (otherOption) {
    return tr("%s=%s ist schon %s=%s; die Ports von Backend, nginx und Frontend müssen verschieden sein",
              {option, port, otherOption, port});
  }
  switch (otherService) {
    case Service::Backend:
      return tr("%s=%s ist schon der Standardport %s von --yes für Backend; die Ports von Backend, nginx und Frontend "
                "müssen verschieden sein",
                {option, port, port});
    case Service::Nginx:
      return tr("%s=%s ist schon der Standardport %s von --yes für nginx; die Ports von Backend, nginx und Frontend "
                "müssen verschieden sein",
                {option, port, port});
    case Service::Frontend:
      break;
  }
  return tr("%s=%s ist schon der Standardport %s von --yes für Frontend; die Ports von Backend, nginx und Frontend "
            "müssen verschieden sein",
            {option, port, port});
}

// The answer lower-cased, then trimmed.
std::string normalised(std::string_view answer) { return std::string(trimWhiteSpace(lowerCase(answer))); }

}  // namespace

std::optional<char> kindFromAnswer(std::string_view answer, bool alsoNames) {
  std::string kind = normalised(answer);
  if (kind == "a" || kind == "b" || kind == "c") return kind.front();
  if (!alsoNames) return std::nullopt;
  if (kind == "small") return 'a';
  if (kind == "medium") return 'b';
  if (kind == "react-native") return 'c';
  return std::nullopt;
}

std::optional<std::string> dirNameFromAnswer(std::string_view answer) {
  if (answer.size() > maxProjectNameLength || !isValidProjectName(answer)) return std::nullopt;
  // A name that sanitises to nothing would leave the compose service and the
  // host name empty.
  std::string dirName = sanitizeDirName(answer);
  if (dirName.empty()) return std::nullopt;
  return dirName;
}

std::optional<std::string> serverFromAnswer(std::string_view answer) {
  std::string server = normalised(answer);
  if (server == "express" || server == "fastify") return server;
  return std::nullopt;
}

std::optional<std::string> frontendFromAnswer(std::string_view answer) {
  std::string frontend = normalised(answer);
  if (frontend == "cra" || frontend == "vite") return frontend;
  return std::nullopt;
}

std::optional<std::string> deployFromAnswer(std::string_view answer) {
  std::string deploy = normalised(answer);
  if (deploy == "compose" || deploy == "kubernetes") return deploy;
  return std::nullopt;
}

std::optional<bool> confirmationFromAnswer(std::string_view answer, std::optional<bool> whenEmpty) {
  std::string reply = normalised(answer);
  if (reply == "j" || reply == "y") return true;
  if (reply == "n") return false;
  if (reply.empty()) return whenEmpty;
  return std::nullopt;
}

std::optional<std::int64_t> portFromAnswer(std::string_view answer) {
  std::optional<std::int64_t> port = parsePortNumber(trimWhiteSpace(answer));
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return port;
}

std::string missingUnderYes(const Answers& answers, std::optional<char> kind) {
  if (!answers.yes) return {};
  std::string missing;
  auto add = [&missing](const char* option) { missing += (missing.empty() ? "" : ", ") + std::string(option); };
  if (!kind) add("--kind");
  // The name question has a default only when DIRECTORY names a valid project.
  const bool nameHasDefault = answers.fromDirectory && answers.fromDirectory->valid;
  if (!answers.dirName && !nameHasDefault) add("--name");
  if (kind && (*kind == 'a' || *kind == 'b') && !answers.server) add("--server");
  if (missing.empty()) return {};
  // A DIRECTORY was given, but its name is none: say why.
  if (!answers.dirName && answers.fromDirectory && !answers.fromDirectory->valid) {
    return tr("--yes beantwortet keine Frage ohne Standardwert; es fehlt %s: %s",
              {missing, directoryNameUsageHint(*answers.fromDirectory)});
  }
  return tr("--yes beantwortet keine Frage ohne Standardwert; es fehlt %s", {missing});
}

std::string usageErrorForKind(const Answers& answers, char kind) {
  const bool web = kind == 'a' || kind == 'b';
  struct Given {
    bool given;
    const char* option;
    std::string value;
    bool web;  // for kinds a and b; otherwise for kind b only
  };
  const Given options[] = {
      {answers.server.has_value(), "--server", answers.server.value_or(""), true},
      {answers.deploy.has_value(), "--deploy", answers.deploy.value_or(""), true},
      {answers.backendPort.has_value(), "--backend-port", portText(answers.backendPort.value_or(0)), true},
      {answers.nginxPort.has_value(), "--nginx-port", portText(answers.nginxPort.value_or(0)), false},
      {answers.frontendPort.has_value(), "--frontend-port", portText(answers.frontendPort.value_or(0)), false},
      {answers.frontend.has_value(), "--frontend", answers.frontend.value_or(""), false},
  };
  const std::string kindText(1, kind);
  for (const Given& o : options) {
    const bool fits = o.web ? web : kind == 'b';
    if (!o.given || fits) continue;
    if (o.web) {
      return tr("%s=%s passt nicht zur Art %s; %s gilt nur bei den Arten a und b",
                {o.option, o.value, kindText, o.option});
    }
    return tr("%s=%s passt nicht zur Art %s; %s gilt nur bei der Art b", {o.option, o.value, kindText, o.option});
  }

  if (std::string missing = missingUnderYes(answers, kind); !missing.empty()) return missing;

  if (kind != 'b') return {};
  // nginx would proxy to itself, or the development server clash with the backend.
  struct Port {
    std::optional<std::int64_t> given;
    std::int64_t fallback;
    const char* option;
    Service service;
  };
  const Port ports[] = {
      {answers.backendPort, defaultBackendPort, "--backend-port", Service::Backend},
      {answers.nginxPort, defaultNginxPort, "--nginx-port", Service::Nginx},
      {answers.frontendPort, defaultFrontendPort, "--frontend-port", Service::Frontend},
  };
  auto chosen = [&](const Port& p) -> std::optional<std::int64_t> {
    if (p.given) return p.given;
    if (answers.yes) return p.fallback;
    return std::nullopt;  // asked in the dialogue, which refuses a port already taken
  };
  for (std::size_t later = 1; later < std::size(ports); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      std::optional<std::int64_t> a = chosen(ports[earlier]);
      std::optional<std::int64_t> b = chosen(ports[later]);
      if (!a || !b || *a != *b) continue;
      const Port& named = ports[later].given ? ports[later] : ports[earlier];
      const Port& other = ports[later].given ? ports[earlier] : ports[later];
      return samePortLine(named.option, portText(*a), other.given ? other.option : nullptr, other.service);
    }
  }
  return {};
}

std::optional<std::int64_t> parsePortNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate towards the negative end, which has room for the minimum.
  std::int64_t value = 0;
  constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (value < (minimum + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == minimum) return std::nullopt;
  return -value;
}

DirectoryName directoryNameOf(std::string_view component) {
  DirectoryName name;
  name.valid = dirNameFromAnswer(component);
  name.renamed = name.valid && *name.valid != component;
  if (!name.valid) name.nearest = nearestProjectName(component);
  name.component = shownName(component);  // control characters as the shell writes them
  return name;
}

std::string nearestProjectName(std::string_view text) {
  // The umlauts in both Unicode forms: precomposed, and a vowel followed by
  // the combining diaeresis (as macOS file names have them).
  struct Spelling {
    std::string_view utf8;
    std::string_view ascii;
  };
  constexpr Spelling spellings[] = {
      {"\xC3\xA4", "ae"}, {"\xC3\x84", "ae"}, {"\xC3\xB6", "oe"}, {"\xC3\x96", "oe"},
      {"\xC3\xBC", "ue"}, {"\xC3\x9C", "ue"}, {"\xC3\x9F", "ss"}, {"\xE1\xBA\x9E", "ss"},
  };
  constexpr std::string_view combiningDiaeresis = "\xCC\x88";
  const std::string lowered = lowerCase(text);
  std::string_view rest = lowered;
  std::string out;
  auto separate = [&] {
    if (!out.empty() && out.back() != '-') out += '-';
  };
  while (!rest.empty()) {
    const Spelling* spelled = nullptr;
    for (const Spelling& s : spellings) {
      if (rest.starts_with(s.utf8)) spelled = &s;
    }
    if (spelled) {
      out += spelled->ascii;
      rest.remove_prefix(spelled->utf8.size());
      continue;
    }
    if (rest.starts_with(combiningDiaeresis)) {
      if (!out.empty() && (out.back() == 'a' || out.back() == 'o' || out.back() == 'u')) {
        out += 'e';
      } else {
        separate();
      }
      rest.remove_prefix(combiningDiaeresis.size());
      continue;
    }
    char c = rest.front();
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      separate();
    }
    rest.remove_prefix(1);
  }
  if (out.size() > maxProjectNameLength) out.resize(maxProjectNameLength);
  std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  std::size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

std::string directoryNameHintLine(const DirectoryName& name) {
  if (name.nearest.empty()) {
    return tr("Der Verzeichnisname „%s“ taugt nicht als Projektname: erlaubt sind nur Kleinbuchstaben, Ziffern und "
              "Bindestriche, höchstens 63 Zeichen.",
              {name.component});
  }
  return tr("Der Verzeichnisname „%s“ taugt nicht als Projektname: erlaubt sind nur Kleinbuchstaben, Ziffern und "
            "Bindestriche, höchstens 63 Zeichen. Vorschlag: %s",
            {name.component, name.nearest});
}

std::string directoryNameUsageHint(const DirectoryName& name) {
  if (name.nearest.empty()) {
    return tr("der Verzeichnisname „%s“ taugt nicht als Projektname (erlaubt sind nur Kleinbuchstaben, Ziffern und "
              "Bindestriche, höchstens 63 Zeichen)",
              {name.component});
  }
  return tr("der Verzeichnisname „%s“ taugt nicht als Projektname (erlaubt sind nur Kleinbuchstaben, Ziffern und "
            "Bindestriche, höchstens 63 Zeichen); Vorschlag: --name=%s",
            {name.component, name.nearest});
}
