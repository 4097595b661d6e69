#include "platform/files/host_errors.h"

#include <locale.h>
#include <string.h>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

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

bool ReportsDevices(HostCall call) {
  return call != HostCall::kLookup && call != HostCall::kList && call != HostCall::kStart;
}

bool Writes(HostCall call) {
  return call == HostCall::kCreate || call == HostCall::kWrite || call == HostCall::kStore;
}

// No room where written data had to be kept: a full disk, a quota, and for a write in place
// the file-size limit too (the file may grow no further).
bool IsDiskFull(int error, HostCall call) {
  if (call == HostCall::kWrite) return error == ENOSPC || error == EDQUOT || error == EFBIG;
  if (call == HostCall::kStore) return error == ENOSPC || error == EDQUOT;
  return false;
}

DosStatus CodeAfter(int error, HostCall call) {
  if (IsDiskFull(error, call)) return {DosCode::kDiskFull};
  if (call == HostCall::kLock && (error == EAGAIN || error == EACCES)) {
    return {DosCode::kSharingViolation};
  }
  // A directory on the way that is missing, or no directory, is a missing path.
  if (call == HostCall::kList && (error == ENOENT || error == ENOTDIR)) {
    return {DosCode::kPathNotFound};
  }
  if (ReportsDevices(call)) {
    if (std::optional<DeviceFault> fault = DeviceFaultOf(error, Writes(call))) {
      return {DosCode::kGeneralFailure, fault};
    }
  }
  return {CodeOf(error)};
}

}  // namespace

DosStatus HostErrorStatus(int error, HostCall call, std::string hostPath) {
  if (error == 0) return {};
  DosStatus status = CodeAfter(error, call);
  status.hostError = error;
  status.hostPath = std::move(hostPath);
  return status;
}

DosStatus LastHostErrorStatus(HostCall call, std::string hostPath) {
  return HostErrorStatus(errno, call, std::move(hostPath));
}

std::string HostErrorWords(int error) {
  // The C locale's words, so that a log reads the same whatever locale the run had.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const char* name = strerrorname_np(error);
  std::string words = name != nullptr ? name : "errno " + std::to_string(error);
  if (cLocale != locale_t{}) words += std::string(", ") + strerror_l(error, cLocale);
  return words;
}

std::string HostFailureWords(int error, std::string_view path) {
  if (error == 0) return {};
  std::string words = HostErrorWords(error);
  return path.empty() ? words : std::string(path) + ": " + words;
}

}  // namespace cdonline
