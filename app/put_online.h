// The whole run: puts one offline CD-ROM disc online in FAREA.DAT.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/signals.h"

namespace cdonline {

// The number of whole records of FAREA.DAT, taken once in the first pass.
extern std::int16_t AreaCount;

// The records the update has written so far in this run, for the run's log line.
extern std::int32_t RecordsChanged;

// The signals that asked the run to end while the update ran: held until it had written its
// last record and flushed FAREA.DAT, then taken; the run went on to its end.
extern SignalBits SignalsHeldInUpdate;

// Within a RunScope (app/run_scope.h), for `commandLine` (the arguments joined with one
// blank each): clears the screen, reads the command line, warns when a CD-ROM area is already
// online and asks to go on, checks that the disc has areas, has FAREA.DAT copied to FAREA.006, and
// then clears OfflineFlag and sets OfflineCdNumber to 0 in every record of the disc, one progress
// line per record. Never returns: every path ends in EndRun or a failure.
[[noreturn]] void PutCdOnline(std::string_view commandLine);

}  // namespace cdonline
