// What each step of doscmd's copy gives back: kDone, or the DOS code of its failure, mapped
// from errno: doscmd's own cases here, the rest by the one mapping of host errors.
#pragma once

#include <cerrno>

#include "platform/files/dos_fs.h"
#include "platform/files/host_errors.h"

namespace cdonline {

inline constexpr DosCode kDone = DosCode::kNone;

// The step of the copy whose errno doscmd reads in its own way.
enum class CopyStep {
  kAny,
  // Making the temporary file: EISDIR says the kernel makes no unnamed files, not that the
  // directory refuses one.
  kTemporary,
  // Opening an existing destination to write it in place, never through a symbolic link: the
  // link (ELOOP) is refused as access denied.
  kInPlace,
};

// The errno of the copy's last failed step, which DosCodeOf notes: one DOS code stands for a
// full disk and a used-up quota, and none for the file-size limit, which the complaint tells
// apart. doscmd copies one file per process.
inline int& LastCopyError() {
  static int error = 0;
  return error;
}

inline DosCode DosCodeOf(int error, CopyStep step = CopyStep::kAny) {
  LastCopyError() = error;
  if (step == CopyStep::kTemporary && error == EISDIR) return DosCode::kGeneralFailure;
  if (step == CopyStep::kInPlace && error == ELOOP) return DosCode::kAccessDenied;
  // Every step of the copy is one of keeping the bytes written: no room (a full disk, a
  // quota) is a full disk, the file-size limit is not. The copy reports DOS codes only, so a
  // device's fault shows as the general failure it comes with.
  return HostErrorStatus(error, HostCall::kStore).dosCode;
}

}  // namespace cdonline
