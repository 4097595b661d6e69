// How a run ends. A failure anywhere, and the normal end, unwind the stack as a RunEnded
// value; only main catches it, shows the failure report and exits. So every open file is closed
// and the terminal is restored on every path, and tests can see how a run ended.
#pragma once

#include <cstdint>

#include "platform/error_numbers.h"

namespace cdonline {

using ErrorLocation = std::uint32_t;

// Units of the failure location: the driver with the backup step, and the database operations.
inline constexpr ErrorLocation kDriverUnit = 0;
inline constexpr ErrorLocation kDatabaseUnit = 1;

constexpr ErrorLocation MakeLocation(ErrorLocation unit, ErrorLocation site) {
  return unit * 65536U + site;
}

// Not derived from std::exception on purpose: nothing but main may catch it.
struct RunEnded {
  int errorNumber = 0;  // 0 for the normal end, else the ErrorNumber: the exit status
  ErrorLocation location = 0;
  bool IsFailure() const { return errorNumber != 0; }
  static RunEnded Failure(ErrorNumber number, ErrorLocation location) {
    return {NumberOf(number), location};
  }
};

// Ends the run with a failure report for `number` at `location`. Never returns.
[[noreturn]] void RaiseFailure(ErrorNumber number, ErrorLocation location);

// Ends the run normally. Never returns.
[[noreturn]] void RaiseNormalEnd();

}  // namespace cdonline
