// The run's identity on Linux: the ids of MWORK's owner taken, and the superuser's interpreter
// checked, by the rule of platform/files/directory_owner.h on the paths dos_path resolves.
#pragma once

#include "platform/files/dos_path.h"
#include "platform/services/run_identity.h"

namespace cdonline {

class HostRunIdentity : public RunIdentity {
 public:
  // MWORK's drive letter is looked up through `environment`, as the file system's are: the
  // run's own (Host.environment), so that the directory checked is the one the files open.
  explicit HostRunIdentity(EnvironmentLookup environment);

  OwnerResult WorkAsOwnerOf(std::string_view dosPath) override;
  OwnerResult CheckProgramOfSuperuser(std::string_view dosPath,
                                      const std::vector<std::string>& environment) override;

 private:
  EnvironmentLookup environment_;
};

}  // namespace cdonline
