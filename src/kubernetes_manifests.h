#pragma once

#include <memory>
#include <vector>

#include "config.h"
#include "plan.h"
#include "scaffold_steps.h"

// The kustomize base in deploy/kubernetes (--deploy kubernetes) for the two
// web kinds: the steps that write it, and the next steps that build and push
// the images and apply it. Nothing when the project deploys with compose.
std::vector<Step> kubernetesSteps(const Config& config, const std::shared_ptr<const TemplateFields>& data);
std::vector<NextStep> kubernetesNextSteps(const Config& config);
// The directories the base lives in, for the plan's guard (none with compose).
std::vector<std::string> kubernetesDirectories(const Config& config);
