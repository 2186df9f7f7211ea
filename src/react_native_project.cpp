#include "react_native_project.h"

#include "messages.h"
#include "node_tools.h"

Plan initializeReactNativeProject(const Config& config, const ProjectPlace& place) {
  Plan plan;
  plan.heading = tr("Initialisiere ein neues React Native Projekt...");
  // The React Native tool lays the app out itself; a failed run is no app,
  // and ends with status 1 (there is no success line to replace).
  const PackageManager manager = config.Manager;
  std::optional<FetchConsent> consent;
  if (runsThroughNpx(manager)) consent = FetchConsent{npmConfigYesCommand(), "@react-native-community/cli"};
  plan.steps.push_back(CommandStep{reactNativeCommand(config.Git, manager, config.Install), tr("React Native"), consent});
  // The CLI cannot install with pnpm: pnpm installs after it, with its
  // packages side by side in node_modules as Metro and the native builds
  // of the app expect them.
  if (!reactNativeInstallsItself(manager) && config.Install) {
    plan.steps.push_back(managerFile(std::string(reactNativeAppDir) + "/.npmrc", pnpmHoistedSettings()));
    plan.steps.push_back(CommandStep{reactNativeInstall(manager), tr("React Native"), std::nullopt});
  }
  if (config.Git) plan.steps.push_back(repositoryStep(place, {"MyReactNativeApp/.git"}));
  std::vector<NextStep> next = installNextSteps(config, {{tr("App installieren"), std::string(reactNativeAppDir)}});
  next.push_back(commandNextStep(tr("Metro starten"), startMetroCommand(manager)));
  plan.nextSteps = nextStepLines(place, next);
  return plan;
}
