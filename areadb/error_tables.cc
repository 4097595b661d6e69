#include "areadb/error_tables.h"

#include <array>
#include <utility>

namespace cdonline {
namespace {

using enum ErrorNumber;

// Indexed by DOS error code 0..33; every higher code gives kPathFileAccessError.
constexpr std::array<ErrorNumber, 34> kSystemErrors = {
    kInternalError,        // 0
    kPathFileAccessError,  // 1
    kFileNotFound,         // 2
    kPathNotFound,         // 3
    kTooManyFiles,         // 4
    kPathFileAccessError,  // 5
    kInternalError,        // 6
    kMemoryControlError,   // 7
    kOutOfMemory,          // 8
    kMemoryControlError,   // 9
    kMemoryControlError,   // 10
    kInternalError,        // 11
    kInternalError,        // 12
    kInternalError,        // 13
    kDeviceUnavailable,    // 14
    kDeviceUnavailable,    // 15
    kPathFileAccessError,  // 16
    kRenameAcrossDisks,    // 17
    kFileNotFound,         // 18
    kPermissionDenied,     // 19
    kDeviceUnavailable,    // 20
    kDiskNotReady,         // 21
    kInternalError,        // 22
    kDiskMediaError,       // 23
    kInternalError,        // 24
    kDiskMediaError,       // 25
    kDiskMediaError,       // 26
    kDiskMediaError,       // 27
    kOutOfPaper,           // 28
    kDiskMediaError,       // 29
    kDiskMediaError,       // 30
    kDeviceIoError,        // 31
    kPermissionDenied,     // 32
    kPermissionDenied,     // 33
};

// Indexed by device-fault code 0..12.
constexpr std::array<ErrorNumber, 13> kDeviceFaults = {
    kPermissionDenied,   // 0
    kDeviceUnavailable,  // 1
    kDiskNotReady,       // 2
    kInternalError,      // 3
    kDiskMediaError,     // 4
    kInternalError,      // 5
    kDiskMediaError,     // 6
    kDiskMediaError,     // 7
    kDiskMediaError,     // 8
    kOutOfPaper,         // 9
    kDiskMediaError,     // 10
    kDiskMediaError,     // 11
    kDeviceIoError,      // 12
};

}  // namespace

ErrorNumber SystemErrorTable(DosCode code) {
  // The cast to an unsigned type makes a negative code huge, so the one bound check below covers
  // both ends.
  auto index = static_cast<size_t>(NumberOf(code));
  return index < kSystemErrors.size() ? kSystemErrors[index] : kPathFileAccessError;
}

ErrorNumber DeviceFaultTable(DeviceFault fault) {
  auto index = static_cast<size_t>(NumberOf(fault));
  // The fallback differs from the DOS table's: an unknown fault is 51, an unknown DOS code 75.
  return index < kDeviceFaults.size() ? kDeviceFaults[index] : kInternalError;
}

ErrorNumber ErrorNumberOf(const DosStatus& status) {
  if (status.deviceFault) return DeviceFaultTable(*status.deviceFault);
  // The DOS code of a full disk lies past the table; the run reports it as for a short write.
  if (status.dosCode == DosCode::kDiskFull) return kDiskFull;
  // So is a name with a character DOS never allows a bad file name, as the openings check it.
  if (status.dosCode == DosCode::kInvalidName) return kBadFileName;
  return SystemErrorTable(status.dosCode);
}

void RaiseDosFailure(const DosStatus& status, ErrorLocation location, std::string detail) {
  RaiseHostFailure(ErrorNumberOf(status), location, status.hostError, status.hostPath,
                   std::move(detail));
}

}  // namespace cdonline
