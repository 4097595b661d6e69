#include "areadb/interpreter_check.h"

#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "platform/host/host.h"

namespace cdonline {

void RequireTrustedInterpreter() {
  const std::vector<std::string>& environment = CurrentHost().environment;
  const char* interpreter = FindComspec(environment);
  if (interpreter == nullptr || HasBadNameCharacter(interpreter)) return;
  OwnerResult checked = CurrentHost().files.CheckProgramOfSuperuser(interpreter, environment);
  if (!checked.reason.empty()) {
    RaiseFailure(ErrorNumber::kPathFileAccessError, locations::kInterpreterUnsafe, checked.reason);
  }
}

}  // namespace cdonline
