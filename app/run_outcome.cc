/*
 * Maps the end of a run to its exit status, with failures taken first because their error number
 * replaces the outcome.
 */
#include "app/run_outcome.h"

namespace cdonline {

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
  // The switch names every enumerator, so only a value outside the enumeration gets here.
  return 1;
}

}  // namespace cdonline
