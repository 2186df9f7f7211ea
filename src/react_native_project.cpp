#include "react_native_project.h"

#include "messages.h"
#include "node_tools.h"

Plan initializeReactNativeProject(const Config& config, const ProjectPlace& place) {
  Plan plan;
  plan.heading = tr("Initialisiere ein neues React Native Projekt...");
  // The React Native tool lays the app out itself; a failed run is no app,
  // and ends with status 1 (there is no success line to replace).
  const PackageManager manager = config.Manager;
  Command cli = reactNativeCommand(config.Git, manager, config.Install);
  std::optional<FetchConsent> consent = npxConsent(cli, "@react-native-community/cli");
  plan.steps.push_back(CommandStep{std::move(cli), tr("React Native"), std::move(consent)});
  // The CLI cannot install with pnpm: pnpm installs after it (or the user,
  // after --no-install), with its packages side by side in node_modules as
  // Metro and the native builds of the app expect them.
  const std::string appDir(reactNativeAppDir);
  if (!reactNativeInstallsItself(manager)) {
    plan.steps.push_back(managerFile(appDir + "/.npmrc", pnpmHoistedSettings()));
    if (config.Install) {
      plan.steps.push_back(CommandStep{installHereCommand(manager, appDir), tr("React Native"), std::nullopt});
    }
  }
  if (config.Git) plan.steps.push_back(repositoryStep(place, {appDir + "/.git"}));
  std::vector<NextStep> next = installNextSteps(config, {{tr("App installieren"), appDir}});
  next.push_back(commandNextStep(tr("Metro starten"), startMetroCommand(manager)));
  plan.nextSteps = nextStepLines(place, next);
  return plan;
}
