#include "react_native_project.h"

#include "messages.h"
#include "node_tools.h"

Plan initializeReactNativeProject(const Config& config, const ProjectPlace& place) {
  Plan plan;
  plan.heading = tr("Initialisiere ein neues React Native Projekt...");
  // The React Native tool lays the app out itself; a failed run is no app,
  // and ends with status 1 (there is no success line to replace).
  plan.steps.push_back(CommandStep{reactNativeCommand(config.Git), tr("React Native"),
                                   FetchConsent{npmConfigYesCommand(), "@react-native-community/cli"}});
  if (config.Git) plan.steps.push_back(repositoryStep(place, {"MyReactNativeApp/.git"}));
  plan.nextSteps = nextStepLines(place, {commandNextStep(tr("Metro starten"), startMetroCommand())});
  return plan;
}
