// The dry runs of cdonline and cdoffline: what a run would change, in lines, with nothing
// changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/command_options.h"

namespace cdonline {

// Where a dry run's findings go, one line at a time, without its line end.
using FindingOutput = std::function<void(const std::string&)>;

// Within a RunScope whose screen shows nothing, for `commandLine` as PutCdOnline takes it: the
// passes that read (the online check and the existence check) on FAREA.DAT opened for reading
// alone, then the checks a run makes before the copy (COMSPEC there, its program startable and,
// for a run by root, trusted; FAREA.DAT open for writing). Each finding goes to `say`: the
// online CD-ROM areas, the areas the run would put online, the copy it would have made. Never
// asks, starts no program and changes nothing. Ends with kDryRunWouldChange where a run would
// change records (once its question, if any, were answered Y), with a run's own end where it
// would change nothing, or with the failure a run would meet, at its location.
[[noreturn]] void DryRunCdOnline(std::string_view commandLine, const RunOptions& options,
                                 const FindingOutput& say);

// The same for cdoffline: its one pass, then the same checks. With `options.yes` and the number
// in use it ends as the run would, declined.
[[noreturn]] void DryRunCdOffline(std::string_view commandLine, const RunOptions& options,
                                  const FindingOutput& say);

}  // namespace cdonline
