// How a piece of code ended: 0 when it returned, else the ErrorNumber it raised.
#pragma once

#include <functional>

#include "platform/base/run_end.h"

namespace cdonline::testing {

inline RunEnded OutcomeOf(const std::function<void()>& code) {
  try {
    code();
  } catch (const RunEnded& end) {
    return end;
  }
  return {};
}

inline int FailureOf(const std::function<void()>& code) {
  return NumberOf(OutcomeOf(code).errorNumber);
}

}  // namespace cdonline::testing
