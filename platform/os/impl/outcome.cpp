/*
 * Keeps one optional string in a function-local static: the first accepted report fills it, later
 * ones leave it alone until a clear empties it, and readers get a copy.
 */
#include "platform/os/outcome.h"

#include "platform/log/log.h"

namespace bw::os {
namespace {
std::optional<std::string>& Stored() {
  static std::optional<std::string> outcome;
  return outcome;
}
}  // namespace

void ReportOutcome(std::string_view outcome) {
  if (outcome != "complete" && outcome != "over") {
    log::Line("ReportOutcome: unknown outcome \"" + std::string(outcome) + "\" (expected complete or over)");
    return;
  }
  if (!Stored()) Stored() = std::string(outcome);
}

std::optional<std::string> Outcome() { return Stored(); }

void ClearOutcome() { Stored().reset(); }

}  // namespace bw::os
