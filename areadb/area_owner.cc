#include "areadb/area_owner.h"

#include <string>

#include "areadb/area_file_parts.h"
#include "areadb/area_paths.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;
using namespace area_file_parts;

void WorkAsAreaDirectoryOwner() {
  std::string path = AreaDirectoryPath();
  if (HasBadNameCharacter(path)) RaiseFailure(ErrorNumber::kBadFileName, kOpenBadName);
  OwnerResult owner = CurrentServices().identity.WorkAsOwnerOf(path);
  if (!owner.reason.empty()) {
    Session().refusedOwner = owner.owner;
    RaiseFailure(ErrorNumber::kPathFileAccessError, kDirectoryUnsafe, owner.reason);
  }
  // A directory that is not there is what the first opening would have found.
  FailUnlessOk(owner.status, kOpenFailed);
}

const std::string& RefusedAreaDirectoryOwner() { return Session().refusedOwner; }

}  // namespace cdonline
