#include "areadb/interpreter_check.h"

#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "platform/services/host_services.h"

namespace cdonline {

void RequireTrustedInterpreter() {
  const std::vector<std::string>& environment = CurrentServices().environment;
  const char* interpreter = FindComspec(environment);
  // Where the start itself fails (none, empty, a bad name), there is nothing to check.
  if (interpreter == nullptr || *interpreter == '\0' || HasBadNameCharacter(interpreter)) return;
  OwnerResult checked =
      CurrentServices().identity.CheckProgramOfSuperuser(interpreter, environment);
  if (!checked.reason.empty()) {
    RaiseFailure(ErrorNumber::kPathFileAccessError, locations::kInterpreterUnsafe, checked.reason);
  }
}

}  // namespace cdonline
