#include "options.h"

#include <getopt.h>

#include "console.h"
#include "directory_name.h"
#include "messages.h"
#include "node_tools.h"
#include "text.h"

#ifndef GERUEST_VERSION
#error "GERUEST_VERSION comes from the build (the project version)"
#endif

namespace {

enum OptionId : int {
  KindOption = 'k',
  ServerOption = 's',
  YesOption = 'y',
  DryRunOption = 'n',
  HelpOption = 'h',
  VersionOption = 'V',
  NameOption = 256,
  FrontendOption,
  BackendPortOption,
  NginxPortOption,
  FrontendPortOption,
  GitOption,
  OverwriteOption,
  DeployOption,
  PackageManagerOption,
  NoInstallOption,
};

const option longOptions[] = {
    {"kind", required_argument, nullptr, KindOption},
    {"name", required_argument, nullptr, NameOption},
    {"server", required_argument, nullptr, ServerOption},
    {"frontend", required_argument, nullptr, FrontendOption},
    {"backend-port", required_argument, nullptr, BackendPortOption},
    {"nginx-port", required_argument, nullptr, NginxPortOption},
    {"frontend-port", required_argument, nullptr, FrontendPortOption},
    {"deploy", required_argument, nullptr, DeployOption},
    {"yes", no_argument, nullptr, YesOption},
    {"git", no_argument, nullptr, GitOption},
    {"overwrite", no_argument, nullptr, OverwriteOption},
    {"pm", required_argument, nullptr, PackageManagerOption},
    {"no-install", no_argument, nullptr, NoInstallOption},
    {"dry-run", no_argument, nullptr, DryRunOption},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};
// The leading "-" hands each operand over in order (as option 1), so that
// options may follow the directory whatever the environment says
// (POSIXLY_CORRECT would otherwise end the options at the first operand); the
// ":" makes a missing value ':' rather than '?'.
constexpr const char* shortOptions = "-:k:s:ynhV";

// What a value of each option may be, as the usage errors say it.
std::string acceptedValues(int id) {
  switch (id) {
    case KindOption:
      return "a, b, c, small, medium, react-native";
    case NameOption:
      return tr("Kleinbuchstaben, Ziffern und Bindestriche, höchstens 63 Zeichen");
    case ServerOption:
      return "express, fastify";
    case FrontendOption:
      return "cra, vite";
    case DeployOption:
      return "compose, kubernetes";
    case PackageManagerOption:
      return "npm, pnpm, yarn, bun";
    default:
      return tr("eine Portnummer von 1 bis 65535");
  }
}

std::string optionName(int id) {
  for (const option& o : longOptions) {
    if (o.name && o.val == id) return std::string("--") + o.name;
  }
  return "?";
}

std::string invalidValue(int id, std::string_view value) {
  return tr("ungültiger Wert „%s“ für %s; erlaubt: %s", {value, optionName(id), acceptedValues(id)});
}

// Stores a checked value; returns the error when the value is not accepted.
std::string takeValue(int id, std::string_view value, Answers& answers) {
  auto take = [&](auto parsed, auto& slot) -> std::string {
    if (!parsed) return invalidValue(id, value);
    slot = *parsed;
    return {};
  };
  switch (id) {
    case KindOption:
      return take(kindFromAnswer(value, true), answers.kind);
    case NameOption:
      answers.dirNameGiven = std::string(value);
      return take(dirNameFromAnswer(value), answers.dirName);
    case ServerOption:
      return take(serverFromAnswer(value), answers.server);
    case FrontendOption:
      return take(frontendFromAnswer(value), answers.frontend);
    case BackendPortOption:
      return take(portFromAnswer(value), answers.backendPort);
    case NginxPortOption:
      return take(portFromAnswer(value), answers.nginxPort);
    case DeployOption:
      return take(deployFromAnswer(value), answers.deploy);
    default:
      return take(portFromAnswer(value), answers.frontendPort);
  }
}

// The option word as the user wrote it (without a value after "="), for the
// errors of long options that getopt_long reports by index only; it has
// stepped past the word by then.
std::string writtenLongOption(char* const* argv, int argc) {
  if (optind < 1 || optind > argc) return {};
  std::string_view word = argv[optind - 1];
  if (!word.starts_with("--")) return {};
  return std::string(word.substr(0, word.find('=')));
}

bool takesNoValue(std::string_view written) {
  for (const option& o : longOptions) {
    if (o.name && o.has_arg == no_argument && std::string_view(o.name).starts_with(written.substr(2))) return true;
  }
  return false;
}

std::string unknownOption(std::string_view written) { return tr("unbekannte Option „%s“", {written}); }

std::string unknownOrAmbiguous(const std::string& written) {
  if (!written.starts_with("--")) return unknownOption(written);
  std::string candidates;
  for (const option& o : longOptions) {
    if (o.name && std::string_view(o.name).starts_with(written.substr(2))) {
      candidates += (candidates.empty() ? "" : ", ") + std::string("--") + o.name;
    }
  }
  if (candidates.find(',') != std::string::npos) {
    return tr("mehrdeutige Option „%s“; gemeint ist eine von %s", {written, candidates});
  }
  return unknownOption(written);
}

// A value taken from the word after the option that starts with "-" is most
// likely an option whose value was forgotten: "--name -n" would make a
// project called "n" for real instead of a dry run. The value is meant only
// when written in the same word, "--name=-n". Empty when it fits.
std::string valueFromNextWord(char* const* argv, int id) {
  if (!optarg || optind < 2 || optarg != argv[optind - 1] || optarg[0] != '-') return {};
  std::string_view option = argv[optind - 2];
  std::string written = option.starts_with("--") ? std::string(option) : std::string("-") + static_cast<char>(id);
  return tr("„%s %s“: der Wert sieht aus wie eine Option; ist er gemeint, schreibe %s=%s",
            {written, optarg, optionName(id), optarg});
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  CommandLine line;
  bool help = false;
  bool version = false;
  std::string firstError;
  auto fail = [&](std::string error) {
    if (firstError.empty()) firstError = std::move(error);
  };

  auto operand = [&](const char* word) {
    if (!line.directory) {
      line.directory = word;
    } else {
      fail(tr("nur ein VERZEICHNIS ist erlaubt, „%s“ ist ein zweites", {word}));
    }
  };

  opterr = 0;  // the errors are ours, in the user's language
  optind = 0;  // a full restart of getopt's scan
  for (;;) {
    int longIndex = -1;
    int id = getopt_long(argc, argv.data(), shortOptions, longOptions, &longIndex);
    if (id == -1) break;
    switch (id) {
      case HelpOption:
        help = true;
        break;
      case VersionOption:
        version = true;
        break;
      case YesOption:
        line.answers.yes = true;
        break;
      case DryRunOption:
        line.dryRun = true;
        break;
      case GitOption:
        line.answers.git = true;
        break;
      case OverwriteOption:
        line.overwrite = true;  // for any kind: the one without files has nothing to replace
        break;
      case NoInstallOption:
        line.noInstall = true;
        break;
      case PackageManagerOption:
        if (std::string error = valueFromNextWord(argv.data(), id); !error.empty()) {
          fail(error);
        } else if (std::string name = optarg ? optarg : "";
                   name == "npm" || name == "pnpm" || name == "yarn" || name == "bun") {
          line.packageManager = name;
        } else {
          fail(invalidValue(id, name));
        }
        break;
      case ':': {
        std::string written = writtenLongOption(argv.data(), argc);
        std::string name = !written.empty() ? written : std::string("-") + static_cast<char>(optopt);
        fail(tr("%s braucht einen Wert; erlaubt: %s", {name, acceptedValues(optopt)}));
        break;
      }
      case '?': {
        std::string written = writtenLongOption(argv.data(), argc);
        if (written.empty()) {
          fail(unknownOption(std::string("-") + static_cast<char>(optopt)));
        } else if (optopt != 0 && takesNoValue(written)) {
          fail(tr("%s nimmt keinen Wert", {written}));  // --yes=1
        } else {
          fail(unknownOrAmbiguous(written));
        }
        break;
      }
      case 1:
        operand(optarg);
        break;
      default:
        if (std::string error = valueFromNextWord(argv.data(), id); !error.empty()) {
          fail(error);
        } else if (std::string error = takeValue(id, optarg ? optarg : "", line.answers); !error.empty()) {
          fail(error);
        }
        break;
    }
  }
  // The words after "--".
  for (int i = optind; i < argc; ++i) operand(argv[static_cast<std::size_t>(i)]);
  if (line.directory && line.directory->empty()) fail(tr("das VERZEICHNIS „“ ist leer"));
  if (line.directory && !line.directory->empty()) line.answers.fromDirectory = nameFromDirectory(*line.directory);
  if (firstError.empty() && line.answers.kind) firstError = usageErrorForKind(line.answers, *line.answers.kind);
  if (firstError.empty() && !line.answers.kind) firstError = missingUnderYes(line.answers, std::nullopt);

  if (help) {
    line.action = Action::Help;
  } else if (version) {
    line.action = Action::Version;
  } else if (!firstError.empty()) {
    line.action = Action::UsageError;
    line.usageError = firstError;
  }
  return line;
}

std::string usageErrorForDirectory(const std::string& directory, const std::string& component) {
  if (component == directory) {
    return tr("„%s“ ist kein Verzeichnis; erlaubt: ein Verzeichnis oder ein Pfad, den es noch nicht gibt",
              {shownName(directory)});
  }
  return tr("„%s“: „%s“ ist kein Verzeichnis; erlaubt: ein Verzeichnis oder ein Pfad, den es noch nicht gibt",
            {shownName(directory), shownName(component)});
}

std::string helpText() {
  // At most 79 columns, for a terminal of 80, in every language.
  return tr("Aufruf: geruest [OPTION]... [VERZEICHNIS]\n"
         "Legt das Gerüst eines neuen Projekts an, im VERZEICHNIS (angelegt, wenn es\n"
         "fehlt) oder im aktuellen Verzeichnis. Was keine Option beantwortet, fragt der\n"
         "Dialog.\n"
         "\n"
         "  -k, --kind=ART            Projektart a, b, c oder small, medium, react-native\n"
         "      --name=NAME           Projektname: Kleinbuchstaben, Ziffern und\n"
         "                            Bindestriche, höchstens 63 Zeichen; ohne die\n"
         "                            Option schlägt der Dialog den Namen des\n"
         "                            VERZEICHNISSES vor, wenn er gültig ist\n"
         "  -s, --server=SERVER       Backend der Arten a und b: express oder fastify\n"
         "      --frontend=FRONTEND   Frontend der Art b: cra (Standard) oder vite\n"
         "      --backend-port=PORT   Port des Backends, Arten a und b (Standard 8800)\n"
         "      --nginx-port=PORT     Port von nginx, Art b (Standard 80)\n"
         "      --frontend-port=PORT  Port des Frontends, Art b (Standard 3000)\n"
         "      --deploy=ZIEL         Bereitstellung der Arten a und b: compose\n"
         "                            (Standard) oder kubernetes (dazu Manifeste in\n"
         "                            deploy/kubernetes)\n"
         "  -y, --yes                 jede Frage mit Standardwert nimmt ihn, ohne zu\n"
         "                            fragen; ein belegter Port wird behalten; die\n"
         "                            Standardeingabe wird nicht gelesen\n"
         "      --git                 macht das Projekt nach einem Lauf ohne Fehler zum\n"
         "                            Git-Repository mit einem ersten Commit\n"
         "      --overwrite           ersetzt vorhandene Projektdateien ohne Rückfrage\n"
         "      --pm=MANAGER          Paketmanager: npm, pnpm, yarn oder bun (Standard:\n"
         "                            der, der geruest gestartet hat, sonst npm)\n"
         "      --no-install          schreibt jede Datei und trägt die Abhängigkeiten\n"
         "                            ein, installiert aber nicht\n"
         "  -n, --dry-run             zeigt den Plan und verändert nichts\n"
         "  -h, --help                zeigt diese Hilfe\n"
         "  -V, --version             zeigt die Version\n"
         "\n"
         "Ports: 1 bis 65535; die drei Ports der Art b müssen verschieden sein.\n"
         "Ein Wert, der mit - beginnt, steht im Wort seiner Option: --name=-x.\n"
         "\n"
         "Am Terminal und mit --yes vergleicht geruest vor dem ersten Befehl die\n"
         "Version von Node.js mit der, die das Projekt braucht. Am Terminal nummeriert\n"
         "es die Befehle und nennt am Ende die Dauer; Farben nur ohne NO_COLOR.\n"
         "\n"
         "Vorhandene Projektdateien, die sich ändern würden, ersetzt geruest erst nach\n"
         "einer Rückfrage (ohne Terminal: jede genannt); mit --yes nur mit --overwrite.\n"
         "\n"
         "Der Paketmanager installiert, schreibt seine Lock-Datei und steht in den\n"
         "Dockerfiles, den Tasks und den nächsten Schritten; yarn 1 und yarn 2+ (mit\n"
         "node_modules statt Plug'n'Play) unterscheidet seine Version. Fehlt er auf\n"
         "PATH, endet geruest vor der ersten Frage mit Status 1.\n"
         "\n"
         "Beispiel:\n"
         "  geruest --kind a --name shop --server express --yes ~/projects/shop\n"
         "\n"
         "Exit-Status: 0 angelegt; 1 Eingabe zu Ende, Frage nach Node.js verneint,\n"
         "Ersetzen abgelehnt, Verzeichnis nicht anlegbar oder ein symbolischer Link,\n"
         "Befehl oder Datei fehlgeschlagen, Frontend übersprungen, kein Git-Repository\n"
         "trotz --git, Ausgabe verloren; 2 Projektdatei nicht schreibbar; 64 falscher\n"
         "Aufruf. Hilfe und Version enden mit 0, der Probelauf mit dem Status, den der\n"
         "Lauf hätte. Nach einem Signal zum Beenden (SIGINT, SIGTERM, SIGHUP, SIGQUIT,\n"
         "...) endet geruest durch dasselbe Signal.\n");
}

std::string chosenManager(const CommandLine& line, const char* userAgent) {
  return line.packageManager.value_or(managerFromUserAgent(userAgent));
}

std::string versionText() { return "geruest " GERUEST_VERSION "\n"; }

void reportUsageError(const std::string& line) {
  writeErr("geruest: " + line + "\n" + tr("Mehr dazu: geruest --help") + "\n");
}
