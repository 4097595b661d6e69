// How a run ends. A failure anywhere, and the normal end, unwind the stack as a RunEnded
// value; only main catches it, shows the failure report and exits. So every open file is closed
// and the terminal is restored on every path, and tests can see how a run ended.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
  // What the failing operation found, for the explanation on standard error; often empty.
  std::string detail = {};
  bool IsFailure() const { return errorNumber != 0; }
  static RunEnded Failure(ErrorNumber number, ErrorLocation location, std::string detail = {}) {
    return {NumberOf(number), location, std::move(detail)};
  }
};

// Ends the run with a failure report for `number` at `location`; `detail` says more on
// standard error (never on the screen). Never returns.
[[noreturn]] void RaiseFailure(ErrorNumber number, ErrorLocation location, std::string detail = {});

// Ends the run normally. Never returns.
[[noreturn]] void RaiseNormalEnd();

}  // namespace cdonline
