/*
 * Moves 4096-byte records between FAREA.DAT and the shared AreaBuffer, and ends the run with a
 * raised failure when a step is refused. An opening keeps its handle in the session under
 * AreaFileNumber; the transfers, the count and the close look the file up again by that number, so
 * an opening has to come first. The session also holds the run lock and the identity fixed at the
 * first opening, which later openings and the close of a written file are compared with.
 */
#include "areadb/area_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "areadb/area_record.h"
#include "areadb/area_session.h"
#include "areadb/error_tables.h"
#include "areadb/failure_locations.h"
#include "platform/base/ascii_case.h"
#include "platform/services/host_services.h"

namespace cdonline {

using namespace locations;

// Stands directly before \MWORK in the paths: c: gives C:\MWORK\FAREA.DAT, since the prefix is put
// in upper case too.
std::string DrivePrefix;
// File numbers start at 1, so 0 finds no open file and a transfer before the first opening fails
// with 52.
std::int16_t AreaFileNumber = 0;

namespace {

// Call sites of the database unit, as failure locations.

using OpenFile = AreaSession::OpenFile;

DosFileSystem& Files() { return CurrentServices().files; }
AreaSession& Session() { return CurrentSession(); }

void FailUnlessOk(const DosStatus& status, ErrorLocation location) {
  if (!status.Ok()) RaiseDosFailure(status, location);
}

// Storage that cannot keep what was written: a full disk is reported as for a short write.
void FailUnlessStored(const DosStatus& status, ErrorLocation location) {
  if (status.Is(DosCode::kDiskFull)) RaiseFailure(ErrorNumber::kDiskFull, location);
  FailUnlessOk(status, location);
}

// Record 1 starts at byte 0 and record 3 at (3 - 1) * 4096 = 8192. Callers turn away numbers below
// 1 first, so the offset is not negative.
std::int64_t RecordOffset(std::int16_t recordNumber) {
  return (static_cast<std::int32_t>(recordNumber) - 1) *
         static_cast<std::int64_t>(kAreaRecordLength);
}

}  // namespace

std::string AreaFilePathFor(std::string_view prefix) {
  return AsciiUpperText(std::string(prefix) + "\\MWORK\\FAREA.DAT");
}

std::string AreaDirectoryPathFor(std::string_view prefix) {
  return AsciiUpperText(std::string(prefix) + "\\MWORK");
}

std::string BackupFilePathFor(std::string_view prefix) {
  return AsciiUpperText(std::string(prefix) + "\\MWORK\\FAREA.006");
}

std::string AreaFilePath() { return AreaFilePathFor(DrivePrefix); }

std::string AreaDirectoryPath() { return AreaDirectoryPathFor(DrivePrefix); }

void WorkAsAreaDirectoryOwner() {
  std::string path = AreaDirectoryPath();
  if (HasBadNameCharacter(path)) RaiseFailure(ErrorNumber::kBadFileName, kOpenBadName);
  OwnerResult owner = Files().WorkAsOwnerOf(path);
  // The owner is stored before the raise, which does not return; RefusedAreaDirectoryOwner reads
  // it from the session afterwards.
  if (!owner.reason.empty()) {
    Session().refusedOwner = owner.owner;
    RaiseFailure(ErrorNumber::kPathFileAccessError, kDirectoryUnsafe, owner.reason);
  }
  // A directory that is not there is what the first opening would have found.
  FailUnlessOk(owner.status, kOpenFailed);
}

const std::string& RefusedAreaDirectoryOwner() { return Session().refusedOwner; }

// Before the first opening there is no identity to compare with, so any file passes.
void RequireTheRunsAreaFile(const FileIdentity& identity) {
  if (Session().runFile && identity != *Session().runFile) {
    RaiseFailure(ErrorNumber::kPermissionDenied, kDataFileReplaced,
                 "another file has taken its name since the run began; nothing was changed "
                 "since then");
  }
}

namespace {

// Who keeps the run out, for the operator: another run, or a program that locks the file.
std::string LockHolderText(const LockResult& locked) {
  if (locked.holder != LockHolder::kAnotherProgram) {
    return "another cdonline run is working on this database";
  }
  std::string text = "another program, not a cdonline run, holds a lock on this database";
  if (locked.holderProcess > 0) text += " (process " + std::to_string(locked.holderProcess) + ")";
  return text + " that covers more of it than a run locks, such as the whole file";
}

// The run's first opening: the lock, and which file the run works on from now on.
void TakeRunLock(const OpenResult& opened) {
  if (!opened.characterDevice) {
    LockResult locked = Files().LockFile(opened.handle);
    if (!locked.status.Ok()) {
      // The handle is not in the session yet, so CloseAreaFile could not find it; it has to be
      // closed here before the raise.
      Files().Close(opened.handle);
      if (locked.status.Is(DosCode::kSharingViolation)) {
        RaiseFailure(SystemErrorTable(DosCode::kSharingViolation), kLockFailed,
                     LockHolderText(locked));
      }
      RaiseDosFailure(locked.status, kLockFailed);
    }
    Session().runLock = locked.lock;
  }
  // Reached only once the lock is held or the file is a device; after a failed lock the session
  // still has no run file.
  Session().runFile = opened.identity;
}

}  // namespace

void OpenAreaFile() {
  // The number changes even if the opening then fails. A file opened earlier stays in the session
  // under its old number, out of reach of the transfers here.
  AreaFileNumber = Session().TakeFreeFileNumber();
  std::string path = AreaFilePath();
  // Wildcards and the other characters DOS never allows in a name are a bad file name.
  if (HasBadNameCharacter(path)) RaiseFailure(ErrorNumber::kBadFileName, kOpenBadName);
  OpenResult opened = Files().Open(path, FileAccess::kReadWrite);
  FileAccess access = FileAccess::kReadWrite;
  // Only a missing file is created. A missing directory has another code, goes through the
  // fallbacks below and is raised from there.
  if (opened.status.Is(DosCode::kFileNotFound)) {
    DosStatus created = Files().Create(path);
    Session().readOnlyMedium = Session().readOnlyMedium || created.Is(DosCode::kWriteProtected);
    FailUnlessOk(created, kCreateFailed);
    opened = Files().Open(path, access);
  }
  // Recorded before the fallbacks, because a read-only opening that succeeds replaces this status.
  // The flag is only ever added to, so a later good opening does not clear it.
  Session().readOnlyMedium = Session().readOnlyMedium || opened.status.Is(DosCode::kWriteProtected);
  // Stops at the first success or device fault; otherwise the last attempt's status is the one
  // raised. A file that only allows reading ends with kReadOnly, and WriteArea then refuses it
  // with 75.
  for (FileAccess fallback : {FileAccess::kWriteOnly, FileAccess::kReadOnly}) {
    if (opened.status.Ok() || opened.status.deviceFault) break;
    access = fallback;
    opened = Files().Open(path, access);
  }
  FailUnlessOk(opened.status, kOpenFailed);
  if (!Session().runFile) {
    TakeRunLock(opened);
  } else if (opened.identity != *Session().runFile) {
    // Closed first, because the identities are known to differ and the next call therefore raises.
    Files().Close(opened.handle);
    RequireTheRunsAreaFile(opened.identity);
  }
  Session().Keep(AreaFileNumber, OpenFile{opened.handle, access, opened.characterDevice});
}

namespace {

// After a written file is flushed and closed: the name FAREA.DAT still names the run's file.
// A rename over it since the opening sent every write to a file that no longer has the name,
// and the file now in place has none of them.
void RequireTheNameOfTheWrittenFile() {
  // Opened only to learn which file has the name now; the identity stays in the result after the
  // close.
  OpenResult named = Files().Open(AreaFilePath(), FileAccess::kReadOnly);
  if (named.status.Ok()) Files().Close(named.handle);
  bool nameGone =
      named.status.Is(DosCode::kFileNotFound) || named.status.Is(DosCode::kPathNotFound);
  if (!named.status.Ok() && !nameGone) RaiseDosFailure(named.status, kDataFileReplacedInUpdate);
  if (nameGone || named.identity != *Session().runFile) {
    RaiseFailure(ErrorNumber::kPermissionDenied, kDataFileReplacedInUpdate,
                 "another file was put in its place during the update; the records were written "
                 "to the file that had the name when the run began (device " +
                     std::to_string(Session().runFile->device) + ", inode " +
                     std::to_string(Session().runFile->file) +
                     "), which no longer has it, and the file now named FAREA.DAT was not changed");
  }
}

}  // namespace

void CloseAreaFile() {
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) return;
  // Copied because Forget drops the entry that the pointer refers to. Forgetting first also means
  // that a failed flush or close leaves no stale handle in the session.
  OpenFile closing = *file;
  Session().Forget(AreaFileNumber);
  // Records written are on the storage before the file counts as closed; a flush or close
  // that fails would otherwise lose them without a word.
  if (closing.written) {
    DosStatus flushed = Files().Flush(closing.handle);
    if (!flushed.Ok()) {
      // The flush failure is the one reported, so the result of this close is dropped.
      Files().Close(closing.handle);
      FailUnlessStored(flushed, kFlushFailed);
    }
  }
  FailUnlessStored(Files().Close(closing.handle), kCloseFailed);
  if (closing.written && Session().runFile) RequireTheNameOfTheWrittenFile();
}

void ReadArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) RaiseFailure(ErrorNumber::kBadFileNumber, kReadNotOpen);
  if (file->device) RaiseFailure(ErrorNumber::kBadFileMode, kReadDevice);
  if (file->access == FileAccess::kWriteOnly)
    RaiseFailure(ErrorNumber::kPathFileAccessError, kReadWriteOnly);
  TransferResult read = Files().ReadAt(file->handle, RecordOffset(recordNumber), AreaBuffer);
  FailUnlessOk(read.status, kReadFailed);
  // With 1000 bytes read, bytes 1000 to 4095 are cleared, so nothing of the previous record
  // remains. Past the end the count is 0 and the whole buffer is cleared.
  std::fill(AreaBuffer.begin() + static_cast<ptrdiff_t>(read.count), AreaBuffer.end(), 0);
}

void WriteArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) RaiseFailure(ErrorNumber::kBadFileNumber, kWriteNotOpen);
  if (file->device) RaiseFailure(ErrorNumber::kBadFileMode, kWriteDevice);
  if (file->access == FileAccess::kReadOnly)
    RaiseFailure(ErrorNumber::kPathFileAccessError, kWriteReadOnly);
  // Set before the transfer, since a write that fails or falls short may still have changed the
  // file, and the close must then flush it.
  file->written = true;
  TransferResult written = Files().WriteAt(file->handle, RecordOffset(recordNumber), AreaBuffer);
  FailUnlessOk(written.status, kWriteFailed);
  if (written.count < kAreaRecordLength) RaiseFailure(ErrorNumber::kDiskFull, kWriteShort);
}

std::int32_t CountAreas() {
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) RaiseFailure(ErrorNumber::kBadFileNumber, kCountNotOpen);
  LengthResult length = Files().Length(file->handle);
  FailUnlessOk(length.status, kCountFailed);
  // A piece at the end is not counted: 10000 bytes give 2 records, though ReadArea(3) still
  // delivers the remaining 1808 bytes.
  std::int64_t records = length.length / static_cast<std::int64_t>(kAreaRecordLength);
  return static_cast<std::int32_t>(std::min<std::int64_t>(records, INT32_MAX));
}

std::optional<ContentStamp> StampOfOpenAreaFile() {
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr || file->device) return std::nullopt;
  return Files().StampContents(file->handle);
}

void OpenAndReadArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenAreaFile();
  ReadArea(recordNumber);
}

bool AreaFileOnReadOnlyMedium() { return Session().readOnlyMedium; }

// Without its own test, a number below 1 would skip the write but still close the file.
void WriteAreaAndClose(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  WriteArea(recordNumber);
  CloseAreaFile();
}

// The number is tested before the opening, which could otherwise create the file and take the run
// lock for nothing.
void ReadAreaOnce(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenAreaFile();
  ReadArea(recordNumber);
  CloseAreaFile();
}

void WriteAreaOnce(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenAreaFile();
  WriteArea(recordNumber);
  CloseAreaFile();
}

}  // namespace cdonline
