// What each step of doscmd's copy gives back: kDone, or the DOS code of its failure, mapped
// from errno by the one mapping of host errors.
#pragma once

#include "platform/files/dos_fs.h"
#include "platform/files/host_errors.h"

namespace cdonline {

inline constexpr DosCode kDone = DosCode::kNone;

// The errno of the copy's last failed step, which DosCodeOf notes: one DOS code stands for a
// full disk and a used-up quota, and none for the file-size limit, which the complaint tells
// apart. doscmd copies one file per process.
inline int& LastCopyError() {
  static int error = 0;
  return error;
}

inline DosCode DosCodeOf(int error, HostCall call = HostCall::kCopy) {
  LastCopyError() = error;
  return HostErrorStatus(error, call).dosCode;
}

}  // namespace cdonline
