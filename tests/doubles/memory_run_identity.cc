/*
 * Answers both identity calls from a table of failures keyed by kind and call number, without
 * looking at the path or environment passed in.
 */
#include "tests/doubles/memory_run_identity.h"

namespace cdonline {

void MemoryRunIdentity::Inject(IdentityCall call, int nth, DosStatus status) {
  injections_[{call, nth}] = std::move(status);
}

int MemoryRunIdentity::Calls(IdentityCall call) const {
  auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

OwnerResult MemoryRunIdentity::Enter(IdentityCall call) {
  int nth = ++calls_[call];
  auto found = injections_.find({call, nth});
  // An injected status that is Ok counts as no injection. Of the failures, only kAccessDenied
  // carries a reason; the others leave it empty.
  if (found == injections_.end() || found->second.Ok()) return {};
  bool refused = found->second.Is(DosCode::kAccessDenied);
  return {found->second, refused ? "refused" : ""};
}

OwnerResult MemoryRunIdentity::WorkAsOwnerOf(std::string_view) {
  return Enter(IdentityCall::kWorkAsOwner);
}

OwnerResult MemoryRunIdentity::CheckProgramOfSuperuser(std::string_view,
                                                       const std::vector<std::string>&) {
  return Enter(IdentityCall::kCheckProgram);
}

}  // namespace cdonline
