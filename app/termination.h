// Every way a run stops: the normal end and the failure report.
#pragma once

#include "app/run_outcome.h"

namespace cdonline {

// Ends the run without a failure, as `outcome` says (`detail`: the text behind an invalid
// number). Never returns.
[[noreturn]] void EndRun(RunOutcome outcome, std::string detail = {});

// Shows the failure report on the console: a line end, "Error" with the number and, when the
// location is known (not 0), " at pgm-ctr:" with the location. Nothing follows it.
void ReportFailure(ErrorNumber number, ErrorLocation location);

// What main does with the end of a run: shows the report of a failure, restores the cursor
// shape and leaves the screen as it stands. Returns the exit status (ExitStatusOf). The files
// the run still has open are closed once, as its RunScope ends.
int ReportRunEnd(const RunEnded& end);

}  // namespace cdonline
