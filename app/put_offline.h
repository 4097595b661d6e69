// The whole run of cdoffline: puts the online CD-ROM areas of FAREA.DAT offline under one
// Offline CD number, the first half of a disc swap.
#pragma once

#include <string_view>

#include "app/command_options.h"

namespace cdonline {

// Within a RunScope (app/run_scope.h), for `commandLine` (the arguments joined with one blank
// each): clears the screen, reads the command line, counts the online CD-ROM areas (CdRomFlag
// set, OfflineFlag clear) in one pass that also notes whether an area already carries the number
// and takes the backup's digest; ends where none is online; otherwise shows the count, warns
// where the number is in use, and asks to go on; has FAREA.DAT copied to FAREA.006; and then sets
// OfflineFlag and OfflineCdNumber in every online CD-ROM area, one progress line per record.
// With `options.yes` the question is answered Y without a key, except where the number is in
// use: that question is never answered for the operator, and the run ends as declined. Never
// returns: every path ends in EndRun or a failure.
[[noreturn]] void PutCdOffline(std::string_view commandLine, const RunOptions& options);
[[noreturn]] inline void PutCdOffline(std::string_view commandLine) {
  PutCdOffline(commandLine, {});
}

}  // namespace cdonline
