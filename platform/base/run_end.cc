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

void RaiseNormalEnd(RunOutcome outcome, std::string detail) {
  throw RunEnded{ErrorNumber::kNone, 0, std::move(detail), outcome};
}

int ExitStatusOf(const RunEnded& end) {
  if (end.IsFailure()) return NumberOf(end.errorNumber);
  switch (end.outcome) {
    case RunOutcome::kPutOnline:
    case RunOutcome::kPutOffline:
    case RunOutcome::kDryRunWouldChange:
      return 0;
    case RunOutcome::kDeclined:
    case RunOutcome::kNoAnswer:
    case RunOutcome::kDiscMissing:
    case RunOutcome::kNoneOnline:
    case RunOutcome::kOfflineDeclined:
    case RunOutcome::kOfflineNoAnswer:
    case RunOutcome::kOfflineNumberInUse:
      return 1;
    case RunOutcome::kNoCommandLine:
    case RunOutcome::kInvalidNumber:
    case RunOutcome::kOptionRefused:
      return 2;
  }
  return 1;
}

}  // namespace cdonline
