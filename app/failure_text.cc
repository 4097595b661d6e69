/*
 * Turns the end of a failed run into one line of text: the error number with its words, the place,
 * any detail, and a hint where one is known. Doing picks its words by the location alone, while
 * Hint weighs number and location together. Both name files through Shown, which reads DrivePrefix
 * and the host's environment when called, so the prefix must still be the one the run worked with.
 * The finished line goes through MessageText as a whole, because it can hold outside text.
 */
#include "app/failure_text.h"

#include <map>

#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/host.h"
#include "platform/message_text.h"

namespace cdonline {
namespace {

// The table is built once, at the first call. A number that is not in it gives the plain word
// "error", so the report still has its usual form.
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

// `base` and the DOS path `tail` as one host path, with / between the components.
std::string JoinHost(std::string base, std::string_view tail) {
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // An empty base and "/" both give the root, without a doubled slash. "/srv/bbs/" has lost its
  // last slash by now, so with the tail MWORK\FAREA.DAT it becomes "/srv/bbs/MWORK/FAREA.DAT".
  std::string joined = base.empty() || base == "/" ? "/" : base + "/";
  for (char c : tail) joined += c == '\\' ? '/' : c;
  return joined;
}

// A path under DrivePrefix as the operator can find it: a host path as the operator gave it;
// for a drive letter, the DOS path and, where the drive is mapped, the directory it stands for.
std::string Shown(std::string_view tail) {
  char letter = DriveLetterOf(DrivePrefix);
  if (letter == 0) return JoinHost(DrivePrefix, tail);
  std::string dos = DrivePrefix + "\\" + std::string(tail);
  const char* root = LookUpEntry(CurrentHost().environment, DriveVariable(letter));
  // An unset variable and an empty one count alike as an unmapped drive, and the DOS path stands
  // alone.
  if (root == nullptr || root[0] == '\0') return dos;
  // With prefix C: and DOS_DRIVE_C set to /srv, nothing follows the drive, JoinHost trims the
  // added slash, and the result is "C:\MWORK\FAREA.DAT (/srv/MWORK/FAREA.DAT)".
  return dos + " (" + JoinHost(std::string(root) + "/" + DrivePrefix.substr(2), tail) + ")";
}

std::string DataFile() { return Shown("MWORK\\FAREA.DAT"); }
std::string Backup() { return Shown("MWORK\\FAREA.006"); }
std::string WorkDirectory() { return Shown("MWORK"); }

// What the run was doing at `location`.
std::string Doing(ErrorLocation location) {
  using namespace locations;
  // Locations that mean the same to the operator share one text; the report still tells them
  // apart, as FailureExplanation prints the location number in front of it.
  switch (location) {
    case kCdNumberOverflow:
      return "reading the disc number: it does not fit 16 bits";
    case kAreaCountOverflow:
      return "counting the records of " + DataFile() + ": 32768 or more";
    // The three record loops count in 16 bits, where 32767 is the highest value.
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
      return "taking the run lock on " + DataFile();
    case kDirectoryUnsafe:
      return "checking who can change " + WorkDirectory();
    case kDataFileReplaced:
      return "opening " + DataFile() + " again";
    case kFlushFailed:
      return "flushing " + DataFile() + " to its storage";
    case kCloseFailed:
      return "closing " + DataFile();
    // A location without words here is still reported by its number, so a new one does not break
    // the report, but it needs a case to be explained.
    default:
      return "location " + std::to_string(location);
  }
}

// What to look at, where the number and place say more than the words.
std::string Hint(int number, ErrorLocation location) {
  using enum ErrorNumber;
  // The tests below run from the special to the general and the first match wins, so their order
  // matters. Zero means that the prefix has no drive letter, and then a drive hint would have
  // nothing to name.
  char letter = DriveLetterOf(DrivePrefix);
  bool atTheLock = location == locations::kLockFailed;
  bool opening = location == locations::kOpenFailed || location == locations::kCreateFailed;
  if (number == NumberOf(kDeviceUnavailable) && letter != 0) {
    return std::string("drive ") + letter + ": has no " + DriveVariable(letter) + " variable";
  }
  if (number == NumberOf(kPathNotFound) && opening) {
    return "there is no directory " + WorkDirectory();
  }
  if (number == NumberOf(kPermissionDenied) && atTheLock) {
    return "another cdonline run is working on this database";
  }
  // Takes whatever other number the lock failed with, so it has to stay below the permission test;
  // above it, a lock held by another run would be blamed on the file system.
  if (atTheLock) {
    return "the file system cannot lock it; a network share must support byte-range locks "
           "(NFS with lockd or version 4, SMB with POSIX locks)";
  }
  if (number == NumberOf(kPathFileAccessError) && opening) {
    return "permissions, or two names that differ in letter case alone";
  }
  // The number plays no part here: a full disk reported at either backup location gets this hint
  // and not the one for a full disk.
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
  // Location 0 stands for no known place, and the line then goes straight from the number to the
  // detail.
  if (end.location != 0) line += " at " + std::to_string(end.location) + ": " + Doing(end.location);
  if (!end.detail.empty()) line += "; " + end.detail;
  std::string hint = Hint(end.errorNumber, end.location);
  if (!hint.empty()) line += "; " + hint;
  // Asked whatever the error was, and added after the hint, so that a read-only file system shows
  // up even where the number alone would not suggest it.
  if (AreaFileOnReadOnlyMedium()) {
    line += "; the file system of " + WorkDirectory() +
            " is read-only (mounted so, or a "
            "write-protected medium), so nothing there can be changed";
  }
  // The paths hold the drive prefix as the command line gave it, and outside text.
  return MessageText(line);
}

}  // namespace cdonline
