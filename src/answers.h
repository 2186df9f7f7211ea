#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The answers to the dialogue's questions, and the checks an answer passes
// whether it is typed at a prompt or given as an option.

inline constexpr std::int64_t defaultBackendPort = 8800;
inline constexpr std::int64_t defaultNginxPort = 80;
inline constexpr std::int64_t defaultFrontendPort = 3000;

// Longer names make host labels that DNS refuses (63 bytes at most).
inline constexpr std::size_t maxProjectNameLength = 63;

// The project name a DIRECTORY suggests: `geruest ~/projects/shop` is the
// project "shop".
struct DirectoryName {
  std::string component;             // the directory's own name, as the messages show it
  std::optional<std::string> valid;  // the name, when it is a valid project name
  std::string nearest;               // otherwise the nearest valid one (empty: there is none)
  bool renamed = false;              // `valid` is not the directory's name as it stands ("a--b" gives "a-b")
};

// The DirectoryName of a directory's own name (as it stands on disk).
DirectoryName directoryNameOf(std::string_view component);

// The nearest valid project name: lower-cased, umlauts and ß written out the
// German way (ä → ae, ß → ss), every run of other characters one hyphen, no
// hyphen at either end, at most 63 characters. Empty when nothing is left.
std::string nearestProjectName(std::string_view text);

// Why the directory's name is no project name and what would be one: the
// line before the name prompt, and the end of the usage error of --yes
// without --name.
std::string directoryNameHintLine(const DirectoryName& name);
std::string directoryNameUsageHint(const DirectoryName& name);

// The project's services that listen on a port of their own.
enum class Service { Backend, Nginx, Frontend };

// An optional sign and one or more decimal digits, within the signed 64-bit
// range; nothing else.
std::optional<std::int64_t> parsePortNumber(std::string_view text);

// What the command line has answered already; an empty member is asked.
struct Answers {
  std::optional<char> kind;            // 'a', 'b' or 'c'
  std::optional<std::string> dirName;  // the sanitised project name
  std::string dirNameGiven;            // --name as given: a name that sanitising changed is announced
  std::optional<std::string> server;   // "express" or "fastify"
  std::optional<std::string> frontend; // "cra" or "vite"
  std::optional<std::string> deploy;   // "compose" or "kubernetes"
  std::optional<std::int64_t> backendPort;
  std::optional<std::int64_t> nginxPort;
  std::optional<std::int64_t> frontendPort;
  bool yes = false;  // questions with a default take it; questions without one are not asked
  bool git = false;  // --git: the project becomes a repository with a first commit
  // The name DIRECTORY suggests: the name question's default when valid.
  std::optional<DirectoryName> fromDirectory;
};

// The menu: a, b, c, compared lower-cased and trimmed. The option also takes
// the kinds' names (small, medium, react-native).
std::optional<char> kindFromAnswer(std::string_view answer, bool alsoNames);

// The project name as typed (not trimmed): checked, then sanitised. No value
// when it is invalid or sanitises to nothing.
std::optional<std::string> dirNameFromAnswer(std::string_view answer);

// express or fastify, compared lower-cased and trimmed.
std::optional<std::string> serverFromAnswer(std::string_view answer);

// cra or vite, compared lower-cased and trimmed.
std::optional<std::string> frontendFromAnswer(std::string_view answer);

// compose or kubernetes, compared lower-cased and trimmed.
std::optional<std::string> deployFromAnswer(std::string_view answer);

// A yes or no: j or n, and y for yes in every language, compared
// lower-cased and trimmed. An empty answer gives `whenEmpty` (none: it is
// no answer).
std::optional<bool> confirmationFromAnswer(std::string_view answer, std::optional<bool> whenEmpty = std::nullopt);

// A port typed as the prompt takes it (trimmed, optional sign, leading
// zeros); only 1 to 65535. An empty answer is no port here.
std::optional<std::int64_t> portFromAnswer(std::string_view answer);

// The usage error of --yes with questions left that have no default (the
// kind when `kind` is none; the name; the framework of kinds a and b), the
// options named in that order; when the name is among them although
// DIRECTORY was given, it says why the directory's name is none. Empty
// without --yes or when nothing is missing.
std::string missingUnderYes(const Answers& answers, std::optional<char> kind);

// The line of a usage error when an option does not fit the kind (known
// from --kind or from the menu), or when --yes leaves a question without a
// default unanswered, or when two of the project's ports would be the same.
// Empty when everything fits. The options are named as the command line
// writes them (--server, --backend-port, ...).
std::string usageErrorForKind(const Answers& answers, char kind);
