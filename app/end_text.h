// The end of a run in words, for whoever reads standard error (a script's log, cron's mail,
// the operator at the terminal): "cdonline: error 68 (invalid drive) at 65538: opening
// C:\MWORK\FAREA.DAT; drive C: has no DOS_DRIVE_C variable".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_outcome.h"

namespace cdonline {

// Each text names `program`, the program that ran (cdonline, cdoffline).

// The line for the failure `end` (without a line end), using DrivePrefix as the run left it.
std::string FailureExplanation(std::string_view program, const RunEnded& end);

// The lines for any end but a put-online or put-offline, each with its line end: the failure
// line, or the sentence for an end that changed nothing, followed by the usage line where the
// command line was at fault, or where a question was declined because a CD-ROM area is online,
// by the commands that show those areas and put them offline; then, where signals asked the run to
// end during the update and were held to its end (SignalsHeldInUpdate), a line that names them.
// Empty for a put-online or put-offline without them.
std::string StandardErrorLines(std::string_view program, const RunEnded& end);

// The line for a put-online or put-offline, with its line end, for the operator at a terminal:
// the disc, the areas changed (`recordsChanged`, the records written), the database and that
// FAREA.006 holds it as it was before. Empty for every other end.
std::string DoneLine(std::string_view program, const RunEnded& end, std::int32_t recordsChanged);

// The line for the system log, without the program's name (the log adds it): what a put-online
// or put-offline changed, the failure line, or why nothing changed, then `users` (who ran the job
// and as whom); empty for the ends of the command line (no valid disc number), which reach no
// database. `recordsChanged` counts the records written.
std::string LogLine(std::string_view program, const RunEnded& end, std::int32_t recordsChanged,
                    std::string_view users);

// The run's FAREA.DAT and FAREA.006 as the messages name them: the DOS path under DrivePrefix
// and, for a drive letter, the host path it leads to. Not yet escaped.
std::string ShownDataFile();
std::string ShownBackupFile();

// "Usage: cdonline [OPTION]... DRIVEPREFIX CDNUMBER".
std::string UsageLine(std::string_view program);

}  // namespace cdonline
