// Whom the run acts as: the superuser's run on another user's MWORK takes that user's ids, and
// a program the superuser starts must be one only the superuser could change. The host's
// (host_run_identity.h) implements it by the rule of platform/files/directory_owner.h, whose
// answer (OwnerResult) its calls give; tests hand in one in memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/directory_owner.h"

namespace cdonline {

class RunIdentity {
 public:
  virtual ~RunIdentity() = default;
  // For a process of the superuser: makes it work from now on as the owner of the directory
  // `dosPath` names (its user id, group and supplementary groups), so that it can do nothing
  // there that the owner could not. Refused (kAccessDenied, with the reason) when anyone but
  // the superuser and that owner could change where the path leads: the directory, or one
  // that the path really passes through from / (into every symbolic link's target), can be
  // written by another (the directory itself may be by its owner's primary group; a sticky
  // directory may be where its entry on the path is the superuser's or the owner's); the code
  // of the lookup when the directory cannot be found. Does nothing for any other process.
  virtual OwnerResult WorkAsOwnerOf(std::string_view dosPath) = 0;
  // For a process of the superuser that is to start the program `dosPath` names (drive letters
  // looked up in `environment`, as the program runner does): refused (kAccessDenied, with the
  // reason) when anyone but the superuser could change the program or a directory on the way
  // to it, by the same rule with the superuser as the owner, or could make it where it is
  // missing. Nothing for any other process, and where the lookup fails otherwise (the start
  // then fails as it does).
  virtual OwnerResult CheckProgramOfSuperuser(std::string_view dosPath,
                                              const std::vector<std::string>& environment) = 0;
};

}  // namespace cdonline
