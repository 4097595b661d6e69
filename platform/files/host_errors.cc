#include "platform/files/host_errors.h"

#include <cerrno>
#include <optional>

namespace cdonline {
namespace {

DosCode CodeOf(int error) {
  switch (error) {
    case 0:
      return DosCode::kNone;
    case ENOENT:
      return DosCode::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return DosCode::kAccessDenied;
    case EROFS:
      return DosCode::kWriteProtected;
    case EMFILE:
    case ENFILE:
      return DosCode::kTooManyOpenFiles;
    case ENOMEM:
      return DosCode::kOutOfMemory;
    case EBUSY:
    case ETXTBSY:
      return DosCode::kSharingViolation;
    case ENOEXEC:
      return DosCode::kBadFormat;
    default:
      return DosCode::kGeneralFailure;
  }
}

// What a device reports for a failed transfer: no medium, or an I/O error in the direction of
// the transfer.
std::optional<DeviceFault> DeviceFaultOf(int error, bool writing) {
  switch (error) {
    case ENOMEDIUM:
    case ENXIO:
      return DeviceFault::kDriveNotReady;
    case EIO:
      return writing ? DeviceFault::kWriteFault : DeviceFault::kReadFault;
    default:
      return std::nullopt;
  }
}

bool IsCopy(HostCall call) {
  return call == HostCall::kCopy || call == HostCall::kCopyTemporary ||
         call == HostCall::kCopyInPlace;
}

bool ReportsDevices(HostCall call) {
  return call != HostCall::kLookup && call != HostCall::kStart && !IsCopy(call);
}

bool Writes(HostCall call) {
  return call == HostCall::kCreate || call == HostCall::kWrite || call == HostCall::kStore;
}

}  // namespace

DosStatus HostErrorStatus(int error, HostCall call) {
  if ((call == HostCall::kStore || IsCopy(call)) && (error == ENOSPC || error == EDQUOT)) {
    return {DosCode::kDiskFull};
  }
  if (call == HostCall::kCopyTemporary && error == EISDIR) return {DosCode::kGeneralFailure};
  if (call == HostCall::kCopyInPlace && error == ELOOP) return {DosCode::kAccessDenied};
  if (call == HostCall::kLock && (error == EAGAIN || error == EACCES)) {
    return {DosCode::kSharingViolation};
  }
  if (ReportsDevices(call)) {
    if (std::optional<DeviceFault> fault = DeviceFaultOf(error, Writes(call))) {
      return {DosCode::kGeneralFailure, fault};
    }
  }
  return {CodeOf(error)};
}

DosStatus LastHostErrorStatus(HostCall call) { return HostErrorStatus(errno, call); }

}  // namespace cdonline
