/*
 * Each way of ending a run builds a RunEnded and throws it by value.
 */
#include "platform/base/run_end.h"

#include <utility>

namespace cdonline {

void RaiseFailure(ErrorNumber number, ErrorLocation location, std::string detail) {
  throw RunEnded::Failure(number, location, std::move(detail));
}

void RaiseHostFailure(ErrorNumber number, ErrorLocation location, int hostError,
                      std::string hostPath, std::string detail) {
  RunEnded end = RunEnded::Failure(number, location, std::move(detail));
  end.hostError = hostError;
  end.hostPath = std::move(hostPath);
  throw end;
}

void RaiseNormalEnd(OutcomeTag outcome, std::string detail) {
  // Positional: the values follow RunEnded's field order, so reordering its fields breaks this;
  // hostError and hostPath keep their defaults.
  throw RunEnded{ErrorNumber::kNone, 0, std::move(detail), outcome};
}

}  // namespace cdonline
