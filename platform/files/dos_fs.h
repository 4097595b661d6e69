// A DOS-style file system: drive-prefixed paths whose letter case does not matter, and every
// failure as the DOS code that names it. Implementations: the Linux file system
// (host_dos_fs) and files in memory with faults on demand, for tests (memory_dos_fs).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/dos_codes.h"

namespace cdonline {

enum class FileAccess { kReadWrite, kWriteOnly, kReadOnly };

// The outcome of one call. A device fault (the critical error DOS would report: drive not
// ready, write fault, read fault, ...) is recorded whether or not the call itself succeeded;
// it is cleared at the start of every call. A status mapped from a host error keeps that errno
// and the host path it concerns, so that a report can give the host's own words.
struct DosStatus {
  DosCode dosCode = DosCode::kNone;
  std::optional<DeviceFault> deviceFault = std::nullopt;  // none recorded
  int hostError = 0;          // the errno behind the status; 0 where the host gave none
  std::string hostPath = {};  // the host path the failure concerns, where one is known
  bool Ok() const { return dosCode == DosCode::kNone && !deviceFault; }
  // Failed with this code and no device fault.
  bool Is(DosCode code) const { return !deviceFault && dosCode == code; }
};

using FileHandle = int;

// Which file an opening reached: two names of one file (a hard link, a bind mount, a symbolic
// link) give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct OpenResult {
  DosStatus status;
  FileHandle handle = -1;
  bool characterDevice = false;  // the name opened as a device (or pipe), not a disk file
  FileIdentity identity = {};
};

struct TransferResult {
  DosStatus status;
  size_t count = 0;  // bytes moved; fewer than asked at the end of the file or on a full disk
};

// Who holds a lock that kept the run lock from being taken.
enum class LockHolder {
  kNotKnown,
  kAnotherRun,      // a lock on exactly the run lock's byte: another run of cdonline
  kAnotherProgram,  // a wider one (the whole file, say): a program that locks the file itself
};

struct LockResult {
  DosStatus status;
  FileHandle lock = -1;
  LockHolder holder = LockHolder::kNotKnown;  // for kSharingViolation
  int holderProcess = 0;  // the holder's process id where the system names it (0: it does not)
};

struct LengthResult {
  DosStatus status;
  std::int64_t length = 0;
};

// What a file's status says of its contents at one moment (see StampContents).
struct ContentStamp {
  std::int64_t length = 0;
  std::int64_t modifiedNs = 0;  // the time of the last write, which a program can set back
  std::int64_t changedNs = 0;   // of the last change of anything: set only from the clock
  bool operator==(const ContentStamp&) const = default;
};

// Whether two files are known to keep their bytes in the very same places on the storage.
enum class StoredExtents { kAllShared, kNotKnown };

class DosFileSystem {
 public:
  virtual ~DosFileSystem() = default;
  // Opens an existing file. kFileNotFound, kPathNotFound when a directory of the path does
  // not exist, kAccessDenied (a directory, a read-only file, an ambiguous name), kInvalidName.
  // A file with no write permission bit for anyone is read-only, as the DOS attribute is: for
  // the superuser too, whom the host would let write it.
  virtual OpenResult Open(std::string_view dosPath, FileAccess access) = 0;
  // Creates an empty file with its name in upper case, and closes it again.
  virtual DosStatus Create(std::string_view dosPath) = 0;
  virtual DosStatus Close(FileHandle handle) = 0;
  // One positioned transfer: no separate seek, no buffering. Reads of one open file may be
  // made from several threads at once, up to ReadersAtOnce.
  virtual TransferResult ReadAt(FileHandle handle, std::int64_t offset,
                                std::span<std::uint8_t> bytes) = 0;
  // A write that finds no room (a full disk, a quota, the file-size limit) stops short with
  // kDiskFull: the count says how far it got, 0 where the limit would cut it, which is then
  // not begun.
  virtual TransferResult WriteAt(FileHandle handle, std::int64_t offset,
                                 std::span<const std::uint8_t> bytes) = 0;
  virtual LengthResult Length(FileHandle handle) = 0;
  // Makes what was written through `handle` durable on its storage. kDiskFull when the
  // storage has no room left for it; a write fault for an I/O error.
  virtual DosStatus Flush(FileHandle handle) = 0;
  // Takes the run lock of the file open as `handle`, held until ReleaseLock or the end of the
  // process, whether or not `handle` is closed meanwhile. Exclusive where the file is open for
  // writing (shared where it can only be read, since such a run changes nothing). It is
  // advisory and covers one byte past any record, so it keeps out only those that ask for it.
  // kSharingViolation while another holds it, with who holds it: another run (a lock on that
  // byte alone) or another program (a lock on more of the file).
  virtual LockResult LockFile(FileHandle handle) = 0;
  virtual void ReleaseLock(FileHandle lock) = 0;
  // A stamp of the contents of the file open as `handle`, such that every write that reaches
  // the file later gives another stamp (a write under way is waited for, where the file system
  // can vouch for a clone). None when that cannot be promised: the file's times are as recent
  // as the tick of the clock the file system stamps with (a write within that tick could leave
  // them as they are; whole-second times count as a tick of 2 seconds), the file system keeps
  // times too coarse to show a write (FAT, exFAT, any FUSE file system), or its status cannot
  // be read. Reads no data.
  virtual std::optional<ContentStamp> StampContents(FileHandle handle) = 0;
  // Whether the files open as `a` and `b` are known to read the same without being read:
  // kAllShared only when they are on one file system of a kind that clones, have one length,
  // and it reports of every extent of both, from the first byte to the last, that they are
  // the same, shared, written and stored plainly (one a clone of the other, neither written
  // since). kNotKnown on any doubt: another kind of file system, a hole, more extents than are
  // looked at, an extent not written yet, packed, compressed or encrypted, a failed call.
  // What was written to either is first made to reach the storage. Reads no data.
  virtual StoredExtents CompareStoredExtents(FileHandle a, FileHandle b) = 0;
  // The host path that `dosPath` leads to, for messages: what the lookup of Open resolves, the
  // names it found in their case on disk (MWork, not MWORK), and past a missing directory the
  // rest as asked. Empty where the path has no host path (an unmapped drive, a bad name, files
  // that are not on the host).
  virtual std::string ShownHostPath(std::string_view dosPath) = 0;
  // How many ReadAt calls on one open file are worth making at once, from threads of the
  // process (at least 1): a file the system holds in memory is read back no faster than one
  // processor copies it, and several copy side by side.
  virtual size_t ReadersAtOnce() = 0;
};

// True for a character DOS never allows in a path: * ? " < > | and bytes below 0x20.
bool HasBadNameCharacter(std::string_view dosPath);

}  // namespace cdonline
