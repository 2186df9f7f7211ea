#include "dialogue.h"

#include <string>
#include <string_view>

#include "console.h"
#include "ports.h"
#include "text.h"

namespace {

constexpr std::int64_t defaultBackendPort = 8800;
constexpr std::int64_t defaultNginxPort = 80;
constexpr std::int64_t defaultFrontendPort = 3000;

// The answer lower-cased, then trimmed; a line too long matches no word.
std::string normalisedAnswer(const Answer& answer) {
  if (answer.kind != AnswerKind::Line) return {};
  return std::string(trimWhiteSpace(lowerCase(answer.text)));
}

std::optional<char> chooseOption(std::FILE* in) {
  for (;;) {
    sayLine("Hauptmenü:");
    sayLine("a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)");
    sayLine("b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy");
    sayLine("c) Initialisiere ein neues React Native Projekt");
    Answer answer = readAnswer(in, "Wähle eine Option (a/b/c): ");
    if (noMoreAnswers(answer)) return std::nullopt;
    std::string option = normalisedAnswer(answer);
    if (option == "a" || option == "b" || option == "c") return option.front();
    sayLine("Ungültige Eingabe. Bitte wähle eine gültige Option.");
  }
}

// Returns the sanitised name. A name that sanitises to nothing would leave the
// compose service and the host name empty, so it counts as invalid.
std::optional<std::string> askProjectName(std::FILE* in) {
  for (;;) {
    Answer answer = readAnswer(
        in, "Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ");
    if (noMoreAnswers(answer)) return std::nullopt;
    if (answer.kind == AnswerKind::Line && isValidProjectName(answer.text)) {
      std::string dirName = sanitizeDirName(answer.text);
      if (!dirName.empty()) return dirName;
    }
    sayLine("Ungültiger Projektname. Bitte gib einen gültigen Namen ein.");
  }
}

std::optional<std::string> askServer(std::FILE* in) {
  for (;;) {
    Answer answer = readAnswer(in, "Wähle den Server für das Backend (express/fastify): ");
    if (noMoreAnswers(answer)) return std::nullopt;
    std::string server = normalisedAnswer(answer);
    if (server == "express" || server == "fastify") return server;
    sayLine("Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.");
  }
}

}  // namespace

std::optional<DialogueResult> runDialogue(std::FILE* in) {
  DialogueResult result;
  std::optional<char> option = chooseOption(in);
  if (!option) return std::nullopt;
  result.option = *option;

  std::optional<std::string> dirName = askProjectName(in);
  if (!dirName) return std::nullopt;
  result.config.DirName = *dirName;

  if (result.option == 'c') return result;  // no framework, no ports

  std::optional<std::string> server = askServer(in);
  if (!server) return std::nullopt;
  result.config.ServerChoice = *server;

  std::optional<std::int64_t> port = getPort(in, defaultBackendPort, "Backend");
  if (!port) return std::nullopt;
  result.config.BackendPort = *port;
  if (result.option == 'b') {
    if (!(port = getPort(in, defaultNginxPort, "nginx"))) return std::nullopt;
    result.config.NginxPort = *port;
    if (!(port = getPort(in, defaultFrontendPort, "Frontend"))) return std::nullopt;
    result.config.FrontendPort = *port;
  }
  return result;
}
