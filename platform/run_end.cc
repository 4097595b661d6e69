/*
 * Both endings throw the same type; an error number of 0 marks the normal one.
 */
#include "platform/run_end.h"

#include <utility>

namespace cdonline {

void RaiseFailure(ErrorNumber number, ErrorLocation location, std::string detail) {
  throw RunEnded::Failure(number, location, std::move(detail));
}

void RaiseNormalEnd() { throw RunEnded{0, 0}; }

}  // namespace cdonline
