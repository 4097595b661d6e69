// DOS error codes and device-fault (critical-error) codes, by name. Their numbers are DOS's
// own: the tables that turn them into ErrorNumbers are indexed by them.
#pragma once

#include <optional>

namespace cdonline {

enum class DosCode : int {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 8,
  kBadFormat = 11,  // not a program
  kInvalidDrive = 15,
  kWriteProtected = 19,  // a read-only file system is the write-protected disk
  kNotSameDevice = 17,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskFull = 39,  // "insufficient disk space"
  // A name holding a character DOS never allows in a name. Callers that must report such a
  // name as a bad file name check HasBadNameCharacter before the call.
  kInvalidName = 123,
};

enum class DeviceFault : int {
  kWriteProtected = 0,
  kUnknownUnit = 1,
  kDriveNotReady = 2,
  kUnknownCommand = 3,
  kDataError = 4,
  kBadRequestLength = 5,
  kSeekError = 6,
  kUnknownMedia = 7,
  kSectorNotFound = 8,
  kPaperOut = 9,
  kWriteFault = 10,
  kReadFault = 11,
  kGeneralFailure = 12,
};

constexpr int NumberOf(DosCode code) { return static_cast<int>(code); }
constexpr int NumberOf(DeviceFault fault) { return static_cast<int>(fault); }

}  // namespace cdonline
