#include "plan.h"

#include "messages.h"

std::string laneLabel(Lane lane) { return lane == Lane::Frontend ? tr("Frontend") : tr("Backend"); }

std::string failureLine(std::string_view failureText, const Error& error) {
  return fillFormat(failureText, {error.text});
}
