/*
 * Both calls act only when the effective user id is 0; any other process gets a default
 * OwnerResult before a path is resolved.
 */
#include "platform/services/host_run_identity.h"

#include <unistd.h>

#include <utility>

#include "platform/files/environment.h"

namespace cdonline {

HostRunIdentity::HostRunIdentity(EnvironmentLookup environment)
    : environment_(std::move(environment)) {}

OwnerResult HostRunIdentity::WorkAsOwnerOf(std::string_view dosPath) {
  if (geteuid() != 0) return {};
  return WorkAsOwnerOfDirectory(ResolveDosPath(dosPath, environment_));
}

OwnerResult HostRunIdentity::CheckProgramOfSuperuser(std::string_view dosPath,
                                                     const std::vector<std::string>& environment) {
  if (geteuid() != 0) return {};
  // Drive letters come from the started program's environment, not environment_. The qualifier is
  // needed: the bare name would find this member.
  return cdonline::CheckProgramOfSuperuser(ResolveDosPath(
      dosPath, [&environment](const char* name) { return LookUpEntry(environment, name); }));
}

}  // namespace cdonline
