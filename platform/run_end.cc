#include "platform/run_end.h"

namespace cdonline {

void RaiseFailure(ErrorNumber number, ErrorLocation location) {
  throw RunEnded::Failure(number, location);
}

void RaiseNormalEnd() { throw RunEnded{0, 0}; }

}  // namespace cdonline
