#include "dialogue.h"

#include <optional>
#include <string>
#include <string_view>

#include "messages.h"
#include "ports.h"
#include "text.h"

namespace {

// In one write: the menu shows whole, at the cost of one write.
void printMenu() {
  writeOut(tr("Hauptmenü:") + "\n" +
           tr("a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)") +
           "\n" + tr("b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy") + "\n" +
           tr("c) Initialisiere ein neues React Native Projekt") + "\n");
}

// A port that needs no question (from an option, or the default under
// --yes) is still probed; one in use is kept, with the line as a warning.
std::int64_t portWithoutAsking(std::int64_t port) {
  if (std::string problem = portProblemLine(port, probePort(port)); !problem.empty()) sayLine(problem);
  return port;
}

}  // namespace

DialogueStop stopFor(Unanswered why) {
  switch (why) {
    case Unanswered::InputEnded:
      return {DialogueStop::Why::InputEnded, {}};
    case Unanswered::Interrupted:
      return {DialogueStop::Why::Interrupted, {}};
    case Unanswered::TooManyInvalid:
      break;
  }
  return {DialogueStop::Why::TooManyInvalid, {}};
}

std::variant<DialogueResult, DialogueStop> runDialogue(Input& in, const Answers& answers, bool interactive) {
  // Each question counts its own rejections.
  auto rejections = [interactive] { return Rejections{interactive, 0}; };
  DialogueResult result;

  if (answers.kind) {
    result.option = *answers.kind;
  } else {
    Rejections menuRejections = rejections();
    auto kind = ask(in, menuRejections, tr("Wähle eine Option (a/b/c): "),
                    tr("Ungültige Eingabe. Bitte wähle eine gültige Option."),
                    [](std::string_view a) { return kindFromAnswer(a, false); }, printMenu);
    if (auto* why = std::get_if<Unanswered>(&kind)) return stopFor(*why);
    result.option = std::get<char>(kind);
    // Options that do not fit the kind are found before anything else is
    // asked, probed, run or written.
    if (std::string error = usageErrorForKind(answers, result.option); !error.empty()) {
      return DialogueStop{DialogueStop::Why::UsageError, error};
    }
  }

  // The name DIRECTORY suggests: the default when it is valid (--yes takes
  // it), otherwise a line that says why not and what would be one.
  const std::optional<std::string> nameDefault =
      answers.fromDirectory ? answers.fromDirectory->valid : std::optional<std::string>();
  // A name the tool had to change ("x-" gives "x") is said as it is used.
  auto usedName = [](const std::string& name, bool changed) {
    if (changed) sayLine(tr("Verwendet wird: %s", {name}));
    return name;
  };
  if (answers.dirName) {
    result.config.DirName = usedName(*answers.dirName, *answers.dirName != answers.dirNameGiven);
  } else if (nameDefault && answers.yes) {
    result.config.DirName = usedName(*nameDefault, answers.fromDirectory->renamed);
  } else {
    if (answers.fromDirectory && !nameDefault) sayLine(directoryNameHintLine(*answers.fromDirectory));
    const std::string question =
        nameDefault
            ? tr("Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt) [%s]: ",
                 {*nameDefault})
            : tr("Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ");
    Rejections nameRejections = rejections();
    bool changed = false;  // by the answer taken
    auto name = ask(in, nameRejections, question, tr("Ungültiger Projektname. Bitte gib einen gültigen Namen ein."),
                    [&](std::string_view answer) -> std::optional<std::string> {
                      if (nameDefault && trimWhiteSpace(answer).empty()) {
                        changed = answers.fromDirectory->renamed;
                        return nameDefault;
                      }
                      std::optional<std::string> taken = dirNameFromAnswer(answer);
                      changed = taken && *taken != answer;
                      return taken;
                    });
    if (auto* why = std::get_if<Unanswered>(&name)) return stopFor(*why);
    result.config.DirName = usedName(std::get<std::string>(name), changed);
  }
  result.config.Git = answers.git;

  if (result.option == 'c') return result;  // no framework, no ports

  if (answers.server) {
    result.config.ServerChoice = *answers.server;
  } else {
    Rejections serverRejections = rejections();
    auto server = ask(in, serverRejections, tr("Wähle den Server für das Backend (express/fastify): "),
                      tr("Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'."), serverFromAnswer);
    if (auto* why = std::get_if<Unanswered>(&server)) return stopFor(*why);
    result.config.ServerChoice = std::get<std::string>(server);
  }
  if (result.option == 'b') result.config.Frontend = answers.frontend.value_or("cra");
  result.config.Deploy = answers.deploy.value_or("compose");

  struct PortSlot {
    const std::optional<std::int64_t>& given;
    std::int64_t defaultPort;
    Service service;
    std::int64_t& chosen;
  };
  std::vector<PortSlot> slots = {
      {answers.backendPort, defaultBackendPort, Service::Backend, result.config.BackendPort}};
  if (result.option == 'b') {
    slots.push_back({answers.nginxPort, defaultNginxPort, Service::Nginx, result.config.NginxPort});
    slots.push_back({answers.frontendPort, defaultFrontendPort, Service::Frontend, result.config.FrontendPort});
  }
  // The options' ports are chosen before any question, so that an answer
  // cannot take one of them (the options among themselves were checked).
  TakenPorts taken;
  for (const PortSlot& slot : slots) {
    if (slot.given) taken.emplace_back(*slot.given, slot.service);
  }
  for (PortSlot& slot : slots) {
    if (slot.given || answers.yes) {
      slot.chosen = portWithoutAsking(slot.given.value_or(slot.defaultPort));
      continue;
    }
    TakenPorts others;
    for (const auto& entry : taken) {
      if (entry.second != slot.service) others.push_back(entry);
    }
    auto port = getPort(in, PortQuestion{slot.defaultPort, slot.service, others}, rejections());
    if (auto* why = std::get_if<Unanswered>(&port)) return stopFor(*why);
    slot.chosen = std::get<std::int64_t>(port);
    taken.emplace_back(slot.chosen, slot.service);
  }
  return result;
}

std::string inputEndedLine() { return tr("Die Eingabe ist zu Ende. Es wurde nichts erstellt."); }

std::string tooManyRejectionsLine() { return tr("Zu viele ungültige Eingaben. Es wurde nichts erstellt."); }
