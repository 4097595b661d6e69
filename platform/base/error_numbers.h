// The ErrorNumbers that end a run: the number in the failure report and the exit status,
// and their words.
#pragma once

namespace cdonline {

enum class ErrorNumber : int {
  kNone = 0,                 // no failure
  kIllegalFunctionCall = 5,  // no COMSPEC
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfPaper = 27,
  kInternalError = 51,  // not a program, or a failure no table names
  kBadFileNumber = 52,  // a record operation on a file that is not open
  kFileNotFound = 53,
  kBadFileMode = 54,    // a device or a pipe where a disk file is needed
  kDeviceIoError = 57,  // also: the backup is not what was read
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,  // invalid drive
  kPermissionDenied = 70,   // sharing violation, write-protected disk
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kRenameAcrossDisks = 74,  // not the same device
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kMemoryControlError = 241,
};

constexpr int NumberOf(ErrorNumber number) { return static_cast<int>(number); }

// The words for an ErrorNumber that every program prints, as cdonline(1) lists them:
// "invalid drive" for 68. "error" for a number the table does not name.
const char* Describe(ErrorNumber number);
const char* Describe(int number);

}  // namespace cdonline
