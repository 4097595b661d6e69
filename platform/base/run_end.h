// How a run ends. A failure anywhere, and the normal end, unwind the stack as a RunEnded
// value; in the programs only main catches it, shows the failure report and exits (the test
// harness catches it the same way). So every open file is closed and the terminal is restored
// on every path, and tests can see how a run ended.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/base/error_numbers.h"

namespace cdonline {

using ErrorLocation = std::uint32_t;

// Units of the failure location: the driver with the backup step, and the database operations.
inline constexpr ErrorLocation kDriverUnit = 0;
inline constexpr ErrorLocation kDatabaseUnit = 1;

constexpr ErrorLocation MakeLocation(ErrorLocation unit, ErrorLocation site) {
  return unit * 65536U + site;
}

// How a run without a failure ended: the disc put online or offline, or one of the ends that
// change nothing.
enum class RunOutcome {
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

// Not derived from std::exception on purpose: nothing but main may catch it.
struct RunEnded {
  ErrorNumber errorNumber = ErrorNumber::kNone;  // kNone for an end without failure
  ErrorLocation location = 0;
  // What the failing operation found, or for an invalid number the text given; often empty.
  std::string detail = {};
  RunOutcome outcome = RunOutcome::kPutOnline;  // for the ends that are not failures
  // For a failure the host reported: its errno, and the host path it concerns (either may be
  // missing: 0, empty).
  int hostError = 0;
  std::string hostPath = {};
  bool IsFailure() const { return errorNumber != ErrorNumber::kNone; }
  static RunEnded Failure(ErrorNumber number, ErrorLocation location, std::string detail = {}) {
    return {number, location, std::move(detail)};
  }
};

// Ends the run with a failure report for `number` at `location`; `detail` says more on
// standard error (never on the screen). Never returns.
[[noreturn]] void RaiseFailure(ErrorNumber number, ErrorLocation location, std::string detail = {});

// The same for a failure the host reported, with its errno and the host path it concerns.
[[noreturn]] void RaiseHostFailure(ErrorNumber number, ErrorLocation location, int hostError,
                                   std::string hostPath, std::string detail = {});

// Ends the run without a failure, as `outcome` says. Never returns.
[[noreturn]] void RaiseNormalEnd(RunOutcome outcome, std::string detail = {});

// The exit status for `end`: 0 for a put-online or a put-offline, 1 for an end that changed
// nothing, 2 for a command line without a valid disc number, the ErrorNumber after a failure.
int ExitStatusOf(const RunEnded& end);

}  // namespace cdonline
