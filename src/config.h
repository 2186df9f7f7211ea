#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "template.h"

// The project settings gathered by the dialogue; built once, never changed.
struct Config {
  std::string DirName;       // sanitised project name
  std::string ServerChoice;  // "express" or "fastify"; empty for React Native
  std::int64_t BackendPort = 0;
  std::int64_t NginxPort = 0;
  std::int64_t FrontendPort = 0;
  std::string NginxProxyDefaultConf;  // always empty; no template uses it
  std::string Frontend;               // "cra" or "vite" for the medium kind; empty for the others
};

// The data of the editor templates.
struct Ports {
  std::int64_t FrontendPort = 0;
  std::int64_t BackendPort = 0;
  std::string Frontend;  // as in Config
};

// What differs between the two frontends of the medium kind, for the
// templates and the scaffolder's closing hints. Anything but "vite" is the
// create-react-app frontend, so a Config built before the choice existed
// renders as it always did.
// The values go into the texts as they are: noCacheLocation into a
// double-quoted echo of the Dockerfile, the other two into JSON strings.
struct FrontendFacts {
  std::string_view buildDir;         // what "npm run build" writes, below frontend/
  std::string_view noCacheLocation;  // nginx location of the files a browser must revalidate
  std::string_view startCommand;     // the development server, run in frontend/
  std::string_view readyPattern;     // matches the line it prints once it listens (may carry colour escapes)
};

inline FrontendFacts frontendFacts(std::string_view frontend) {
  if (frontend == "vite") {
    // The worker, its registration script and the manifest name the current
    // build's files; a cached copy would keep an old build alive. The dollar
    // sign is escaped for the shell that writes the site file.
    return {"dist", R"(~ ^/(sw\.js|registerSW\.js|manifest\.webmanifest)\$)", "npm run dev", "VITE.*ready in"};
  }
  return {"build", "/service-worker.js", "npm start", "start.*$"};
}

// The records as the renderer sees them: their fields by name.
inline TemplateFields templateFields(const Config& config) {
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

inline TemplateFields templateFields(const Ports& ports) {
  const FrontendFacts frontend = frontendFacts(ports.Frontend);
  return {
      {"FrontendPort", std::to_string(ports.FrontendPort)},
      {"BackendPort", std::to_string(ports.BackendPort)},
      {"Frontend", ports.Frontend},
      {"FrontendStartCommand", std::string(frontend.startCommand)},
      {"FrontendReadyPattern", std::string(frontend.readyPattern)},
  };
}
