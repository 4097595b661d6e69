// A failure report in words, for whoever reads standard error (a script's log, cron's mail):
// "cdonline: error 68 (device unavailable) at 65538: opening C:\MWORK\FAREA.DAT; drive C: has
// no DOS_DRIVE_C variable".
#pragma once

#include <string>

#include "platform/run_end.h"

namespace cdonline {

// The line for the failure `end` (without a line end), using DrivePrefix as the run left it.
std::string FailureExplanation(const RunEnded& end);

}  // namespace cdonline
