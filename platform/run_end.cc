#include "platform/run_end.h"

namespace cdonline {

void RaiseFailure(int errorNumber, ErrorLocation location) {
  throw RunEnded{errorNumber, location};
}

void RaiseNormalEnd() { throw RunEnded{0, 0}; }

}  // namespace cdonline
