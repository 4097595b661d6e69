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

// How a run without a failure ended: a tag of the program's own (app/run_outcome.h names
// them), which this room carries without knowing any of them.
enum class OutcomeTag : std::uint8_t;

// Not derived from std::exception on purpose: nothing but main may catch it.
struct RunEnded {
  ErrorNumber errorNumber = ErrorNumber::kNone;  // kNone for an end without failure
  ErrorLocation location = 0;
  // What the failing operation found, or for an invalid number the text given; often empty.
  std::string detail = {};
  OutcomeTag outcome = {};  // for the ends that are not failures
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
[[noreturn]] void RaiseNormalEnd(OutcomeTag outcome, std::string detail = {});

}  // namespace cdonline
