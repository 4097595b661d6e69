#include "app/failure_text.h"

#include <map>

#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "platform/message_text.h"

namespace cdonline {
namespace {

const char* NumberWords(int number) {
  static const std::map<int, const char*> kWords = {
      {5, "illegal function call"}, {6, "overflow"},
      {7, "out of memory"},         {27, "out of paper"},
      {51, "internal error"},       {52, "bad file number"},
      {53, "file not found"},       {54, "bad file mode"},
      {57, "device I/O error"},     {61, "disk full"},
      {64, "bad file name"},        {67, "too many files"},
      {68, "device unavailable"},   {70, "permission denied"},
      {71, "disk not ready"},       {72, "disk media error"},
      {74, "rename across disks"},  {75, "path/file access error"},
      {76, "path not found"},       {241, "memory control error"}};
  auto found = kWords.find(number);
  return found == kWords.end() ? "error" : found->second;
}

std::string DataFile() { return AreaFilePath(); }
std::string Backup() { return BackupFilePath(); }

// What the run was doing at `location`.
std::string Doing(ErrorLocation location) {
  using namespace locations;
  switch (location) {
    case kCdNumberOverflow:
      return "reading the disc number: it does not fit 16 bits";
    case kAreaCountOverflow:
      return "counting the records of " + DataFile() + ": 32767 or more";
    case kOnlineCheckCounter:
    case kExistenceCheckCounter:
    case kUpdateCounter:
      return "passing record 32767 of " + DataFile();
    case kNoComspec:
      return "finding the command interpreter: the environment has no COMSPEC";
    case kInterpreterFailed:
      return "starting the command interpreter that COMSPEC names";
    case kBackupUnreadable:
      return "reading the backup " + Backup() + " after the interpreter ran";
    case kBackupDiffers:
      return "comparing the backup " + Backup() + " with " + DataFile() + ": they differ";
    case kDataFileUnreadable:
      return "reading " + DataFile() + " to compare it with the backup";
    case kOpenBadName:
      return "naming " + DataFile();
    case kOpenFailed:
      return "opening " + DataFile();
    case kCreateFailed:
      return "creating " + DataFile();
    case kReadNotOpen:
    case kReadDevice:
    case kReadWriteOnly:
    case kReadFailed:
      return "reading a record of " + DataFile();
    case kWriteNotOpen:
    case kWriteDevice:
    case kWriteReadOnly:
    case kWriteFailed:
    case kWriteShort:
      return "writing a record of " + DataFile();
    case kCountNotOpen:
    case kCountFailed:
      return "counting the records of " + DataFile();
    case kLockFailed:
      return "taking the run lock on " + AreaDirectoryPath();
    case kFlushFailed:
      return "flushing " + DataFile() + " to its storage";
    case kCloseFailed:
      return "closing " + DataFile();
    default:
      return "location " + std::to_string(location);
  }
}

// What to look at, where the number and place say more than the words.
std::string Hint(int number, ErrorLocation location) {
  using enum ErrorNumber;
  bool driveLetter = DrivePrefix.size() >= 2 && DrivePrefix[1] == ':' &&
                     ((DrivePrefix[0] >= 'A' && DrivePrefix[0] <= 'Z') ||
                      (DrivePrefix[0] >= 'a' && DrivePrefix[0] <= 'z'));
  char letter = driveLetter ? static_cast<char>(DrivePrefix[0] & ~0x20) : '?';
  bool atTheLock = location == locations::kLockFailed;
  if (number == NumberOf(kDeviceUnavailable) && driveLetter) {
    return std::string("drive ") + letter + ": has no DOS_DRIVE_" + letter + " variable";
  }
  if (number == NumberOf(kPathNotFound)) return "there is no directory " + AreaDirectoryPath();
  if (number == NumberOf(kPermissionDenied) && atTheLock) {
    return "another cdonline run is working on this database";
  }
  if (number == NumberOf(kPathFileAccessError) && atTheLock) {
    return "the directory must be readable, and no two of its names may differ in case alone";
  }
  if (number == NumberOf(kPathFileAccessError)) {
    return "permissions, or two names that differ in letter case alone";
  }
  if (location == locations::kBackupUnreadable || location == locations::kBackupDiffers) {
    return "no record was changed; the interpreter's own message is above the report";
  }
  if (number == NumberOf(kDiskFull)) return "the disk is full; records written before stay written";
  return {};
}

}  // namespace

std::string FailureExplanation(const RunEnded& end) {
  std::string line = "cdonline: error " + std::to_string(end.errorNumber) + " (" +
                     NumberWords(end.errorNumber) + ")";
  if (end.location != 0) line += " at " + std::to_string(end.location) + ": " + Doing(end.location);
  std::string hint = Hint(end.errorNumber, end.location);
  if (!hint.empty()) line += "; " + hint;
  // The paths hold the drive prefix as the command line gave it.
  return MessageText(line);
}

}  // namespace cdonline
