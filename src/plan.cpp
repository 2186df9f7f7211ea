#include "plan.h"

#include "messages.h"

std::string failureLine(std::string_view failureText, const Error& error) {
  return fillFormat(failureText, {error.text});
}
