// The whole run: puts one offline CD-ROM disc online in FAREA.DAT.
#pragma once

#include <string_view>

#include "app/command_options.h"

namespace cdonline {

// Within a RunScope (app/run_scope.h), for `commandLine` (the arguments joined with one
// blank each): clears the screen, reads the command line, warns when a CD-ROM area is already
// online and asks to go on, checks that the disc has areas, has FAREA.DAT copied to FAREA.006, and
// then clears OfflineFlag and sets OfflineCdNumber to 0 in every record of the disc, one progress
// line per record. With `options.yes` the question is answered Y without a key. Never returns:
// every path ends in EndRun or a failure.
[[noreturn]] void PutCdOnline(std::string_view commandLine, const RunOptions& options);
[[noreturn]] inline void PutCdOnline(std::string_view commandLine) { PutCdOnline(commandLine, {}); }

}  // namespace cdonline
