// What each step of doscmd's copy gives back: kDone, or the DOS code of its failure, mapped
// from errno by the one mapping of host errors.
#pragma once

#include "platform/files/dos_fs.h"
#include "platform/files/host_errors.h"

namespace cdonline {

inline constexpr DosCode kDone = DosCode::kNone;

inline DosCode DosCodeOf(int error, HostCall call = HostCall::kCopy) {
  return HostErrorStatus(error, call).dosCode;
}

}  // namespace cdonline
