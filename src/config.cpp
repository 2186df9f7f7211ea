#include "config.h"

#include "node_tools.h"
#include "plan.h"

FrontendFacts frontendFacts(std::string_view frontend) {
  if (frontend == "vite") {
    // The worker, its registration script and the manifest name the current
    // build's files; a cached copy would keep an old build alive. The dollar
    // sign is escaped for the shell that writes the site file. Vite's ready
    // line may carry colour escapes between its words.
    return {"dist", R"(~ ^/(sw\.js|registerSW\.js|manifest\.webmanifest)\$)", "VITE.*ready in"};
  }
  return {"build", "/service-worker.js", "start.*$"};
}

TemplateFields templateFields(const Config& config) {
  const FrontendFacts frontend = frontendFacts(config.Frontend);
  return {
      {"DirName", config.DirName},
      {"ServerChoice", config.ServerChoice},
      {"BackendPort", std::to_string(config.BackendPort)},
      {"NginxPort", std::to_string(config.NginxPort)},
      {"FrontendPort", std::to_string(config.FrontendPort)},
      {"NginxProxyDefaultConf", config.NginxProxyDefaultConf},
      {"Frontend", config.Frontend},
      {"FrontendBuildDir", std::string(frontend.buildDir)},
      {"NoCacheLocation", std::string(frontend.noCacheLocation)},
  };
}

TemplateFields templateFields(const Ports& ports) {
  return {
      {"FrontendPort", std::to_string(ports.FrontendPort)},
      {"BackendPort", std::to_string(ports.BackendPort)},
      {"Frontend", ports.Frontend},
      // the task runs it in frontend/, as the next steps name it
      {"FrontendStartCommand", commandLine(startFrontendCommand(ports.Frontend))},
      {"FrontendReadyPattern", std::string(frontendFacts(ports.Frontend).readyPattern)},
  };
}
