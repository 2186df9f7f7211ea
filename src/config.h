#pragma once

#include <cstdint>
#include <string>

#include "package_manager.h"

// The project settings gathered by the dialogue; built once, never changed.
struct Config {
  std::string DirName;       // sanitised project name
  std::string ServerChoice;  // "express" or "fastify"; empty for React Native
  std::int64_t BackendPort = 0;
  std::int64_t NginxPort = 0;
  std::int64_t FrontendPort = 0;
  std::string NginxProxyDefaultConf;  // always empty; no template uses it
  std::string Frontend;               // "cra" or "vite" for the medium kind; empty otherwise
  bool Git = false;                   // the project becomes a git repository with a first commit
  // "compose" (the compose file alone) or "kubernetes" (a kustomize base
  // beside it) for kinds a and b; empty otherwise
  std::string Deploy = {};
  PackageManager Manager = PackageManager::Npm;
  std::string ManagerVersion{};  // the manager's version, which the image installs (empty for npm: the image has it)
  bool Install = true;         // false (--no-install): the dependencies are declared, not installed
};

// The data of the editor templates.
struct Ports {
  std::int64_t FrontendPort = 0;
  std::int64_t BackendPort = 0;
  std::string Frontend;  // as in Config
  std::string DirName;   // as in Config: the image name of the "Docker Build" task
  PackageManager Manager = PackageManager::Npm;  // as in Config
};
