#include "project_fields.h"

#include <string_view>

#include "node_tools.h"
#include "shell_words.h"

namespace {

// The images the Dockerfiles build on, each named here only. Node.js 26 is
// the Active LTS line (since 2026-10-28, supported until 2029-04-30); every
// stage runs that major, in the slim variant of Debian 13. nginx 1.30 is
// nginx's stable line, on the same Debian release, so that the node binary
// that the medium kind's final stage takes from a Node stage finds the C
// libraries it was built for. Both tags follow their line's patch releases.
constexpr std::string_view nodeImage = "node:26-trixie-slim";
constexpr std::string_view nginxImage = "nginx:1.30-trixie";

// What differs between the two frontends of the medium kind in the
// templates (the development server's command is in the command table).
// Anything but "vite" is the create-react-app frontend, so a Config without
// a frontend renders as that one always did. The values go into the texts
// as they are: the paths into the nginx site, readyPattern into a JSON
// string.
struct FrontendFacts {
  std::string_view buildDir;       // what "npm run build" writes, below frontend/
  std::string_view hashedAssets;   // nginx prefix of the files whose names carry a content hash
  std::string_view noCacheFiles;   // nginx regex (a map key on $uri) of the files a browser must revalidate
  std::string_view readyPattern;   // matches the line the development server prints once it serves the app
};

FrontendFacts frontendFacts(std::string_view frontend) {
  if (frontend == "vite") {
    // The worker, its registration script and the manifest name the current
    // build's files; a cached copy would keep an old build alive. Vite's
    // ready line may carry colour escapes between its words.
    return {"dist", "/assets/", R"(^/(index\.html|sw\.js|registerSW\.js|manifest\.webmanifest)$)", "VITE.*ready in"};
  }
  // react-scripts says it once the first build is served: "Compiled
  // successfully!", "Compiled with warnings.", and "webpack compiled ..." also
  // after errors, when the page shows them.
  return {"build", "/static/", R"(^/(index\.html|service-worker\.js|manifest\.json)$)",
          "Compiled successfully|Compiled with warnings|webpack compiled"};
}

// What a stage copies beside dir/package.json before it installs: the
// files the install reads there (lockFiles).
std::string packageFiles(std::string_view dir, PackageManager manager) {
  std::string files;
  for (const std::string& name : lockFiles(manager)) {
    if (!files.empty()) files += ' ';
    files.append(dir).append("/").append(name);
  }
  return files;
}

// The manager's own install in a stage, with its comment; empty for npm,
// which the Node image has.
std::string managerSetup(const Config& config) {
  const std::string line = managerSetupLine(config.Manager, config.ManagerVersion);
  if (line.empty()) return {};
  return "# " + std::string(managerName(config.Manager)) +
         " aus seinem npm-Paket, in der Version, mit der die Lock-Datei entstand\nRUN " + line + "\n";
}

// The commands the README and the tasks name, in the project's manager, as
// the next steps name them: each runs in backend/ or frontend/.
TemplateFields commandFields(PackageManager manager, std::string_view frontend) {
  return {
      {"BackendStartCommand", commandLine(startBackendCommand(manager))},
      {"FrontendStartCommand", commandLine(startFrontendCommand(frontend, manager))},
      {"InstallCommand", commandLine(installHereCommand(manager, ""))},
      {"TestCommand", commandLine(scriptCommand(manager, "test", ""))},
      {"LintCommand", commandLine(scriptCommand(manager, "lint", ""))},
      {"RunBuild", commandLine(scriptCommand(manager, "build", ""))},  // also the image's
      {"StartCommand", commandLine(scriptCommand(manager, "start", ""))},
  };
}

}  // namespace

TemplateFields templateFields(const Config& config) {
  const FrontendFacts frontend = frontendFacts(config.Frontend);
  TemplateFields fields = {
      {"DirName", config.DirName},
      {"ServerChoice", config.ServerChoice},
      {"BackendPort", std::to_string(config.BackendPort)},
      {"NginxPort", std::to_string(config.NginxPort)},
      {"FrontendPort", std::to_string(config.FrontendPort)},
      {"NginxProxyDefaultConf", config.NginxProxyDefaultConf},
      {"Frontend", config.Frontend},
      {"FrontendBuildDir", std::string(frontend.buildDir)},
      {"HashedAssetsPath", std::string(frontend.hashedAssets)},
      {"NoCacheFiles", std::string(frontend.noCacheFiles)},
      {"NodeImage", std::string(nodeImage)},
      {"NginxImage", std::string(nginxImage)},
      // What the Service publishes: the port the compose file publishes too
      {"ServicePort", std::to_string(config.NginxPort != 0 ? config.NginxPort : config.BackendPort)},
      {"FrontendName", config.Frontend == "vite" ? "Vite" : "create-react-app"},
      {"ManagerSetup", managerSetup(config)},
      {"BackendPackageFiles", packageFiles("backend", config.Manager)},
      // with the layout react-scripts needs (pnpmHoistedSettings), also in the image
      {"FrontendPackageFiles",
       packageFiles("frontend", config.Manager) +
           (frontendWantsHoistedLayout(config.Manager, config.Frontend) ? " frontend/.npmrc" : "")},
      {"FrozenInstall", frozenInstallLine(config.Manager)},
      {"ProductionInstall", productionInstallLine(config.Manager)},
  };
  for (auto& field : commandFields(config.Manager, config.Frontend)) fields.push_back(std::move(field));
  return fields;
}

TemplateFields templateFields(const Ports& ports) {
  TemplateFields fields = {
      {"FrontendPort", std::to_string(ports.FrontendPort)},
      {"BackendPort", std::to_string(ports.BackendPort)},
      {"Frontend", ports.Frontend},
      {"DirName", ports.DirName},
      {"FrontendReadyPattern", std::string(frontendFacts(ports.Frontend).readyPattern)},
  };
  for (auto& field : commandFields(ports.Manager, ports.Frontend)) fields.push_back(std::move(field));
  return fields;
}
