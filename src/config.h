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
  std::string Frontend;               // "cra" or "vite" for the medium kind; empty otherwise
};

// The data of the editor templates.
struct Ports {
  std::int64_t FrontendPort = 0;
  std::int64_t BackendPort = 0;
  std::string Frontend;  // as in Config
};

// What differs between the two frontends of the medium kind in the
// templates (the development server's command is in the command table).
// Anything but "vite" is the create-react-app frontend, so a Config without
// a frontend renders as that one always did. The values go into the texts
// as they are: noCacheLocation into a double-quoted echo of the Dockerfile,
// readyPattern into a JSON string.
struct FrontendFacts {
  std::string_view buildDir;         // what "npm run build" writes, below frontend/
  std::string_view noCacheLocation;  // nginx location of the files a browser must revalidate
  std::string_view readyPattern;     // matches the line the development server prints once it listens
};
FrontendFacts frontendFacts(std::string_view frontend);

// The records as the renderer sees them: their fields by name, and the
// values derived from the frontend.
TemplateFields templateFields(const Config& config);
TemplateFields templateFields(const Ports& ports);
