/*
 * Raises the normal end of a run and, once an end has been caught, reports it and yields the exit
 * status.
 */
#include "app/termination.h"

#include <utility>

#include "app/console.h"
#include "platform/host/host.h"

namespace cdonline {

void EndRun(RunOutcome outcome, std::string detail) { RaiseNormalEnd(outcome, std::move(detail)); }

void ReportFailure(ErrorNumber number, ErrorLocation location) {
  CurrentHost().display.RestoreCursorShape();
  FollowProgramOutput();
  EndLine();
  PutText("Error" + NumberText(NumberOf(number)));
  if (location != 0) PutText(" at pgm-ctr:" + NumberText(location));
}

int ReportRunEnd(const RunEnded& end) {
  if (end.IsFailure()) ReportFailure(end.errorNumber, end.location);
  // Also needed after a normal end, which skips ReportFailure and its own restoring of the cursor.
  CurrentHost().display.RestoreCursorShape();
  CurrentHost().display.Finish();
  return ExitStatusOf(end);
}

}  // namespace cdonline
