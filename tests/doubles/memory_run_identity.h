// The run's identity in memory, for tests: nothing taken and nothing refused, unless a test
// injects a failure into a call.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/run_identity.h"

namespace cdonline {

enum class IdentityCall { kWorkAsOwner, kCheckProgram };

class MemoryRunIdentity : public RunIdentity {
 public:
  // The `nth` call (from 1) of kind `call` fails with `status`; a refusal (kAccessDenied)
  // comes with the reason "refused", as the host's comes with its own.
  void Inject(IdentityCall call, int nth, DosStatus status);
  int Calls(IdentityCall call) const;

  OwnerResult WorkAsOwnerOf(std::string_view dosPath) override;
  OwnerResult CheckProgramOfSuperuser(std::string_view dosPath,
                                      const std::vector<std::string>& environment) override;

 private:
  // Counts the call and gives what it meets.
  OwnerResult Enter(IdentityCall call);

  std::map<IdentityCall, int> calls_;
  std::map<std::pair<IdentityCall, int>, DosStatus> injections_;
};

}  // namespace cdonline
