// How a run of cdonline or cdoffline ends without a failure, and the exit status of every end.
// The base room carries the outcome as a tag it knows nothing of (OutcomeTag in
// platform/base/run_end.h); the programs' outcomes are named here alone.
#pragma once

#include <cstdint>

#include "platform/base/run_end.h"

namespace cdonline {

// The disc put online or offline, or one of the ends that change nothing.
enum class OutcomeTag : std::uint8_t {
  kPutOnline,
  kDeclined,            // a CD-ROM area was online and the answer was not yes
  kNoAnswer,            // ... and the input ended before any key came
  kDiscMissing,         // no record of the disc
  kNoCommandLine,       // no arguments
  kInvalidNumber,       // a disc number outside 1..9999
  kPutOffline,          // the online CD-ROM areas put offline under the disc number
  kNoneOnline,          // no online CD-ROM area to put offline
  kOfflineDeclined,     // the answer to putting them offline was not yes
  kOfflineNoAnswer,     // ... or the input ended before any key came
  kOfflineNumberInUse,  // --yes, where an area already carries the number: never answered so
  kDryRunWouldChange,   // a dry run found that a run would change records
  kOptionRefused,       // a word after the number that looks like an option and is none
};

using RunOutcome = OutcomeTag;

// The exit status for `end`: 0 for a put-online or a put-offline, 1 for an end that changed
// nothing, 2 for a command line without a valid disc number, the ErrorNumber after a failure.
int ExitStatusOf(const RunEnded& end);

}  // namespace cdonline
