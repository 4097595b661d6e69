// A DOS-style file system: drive-prefixed paths whose letter case does not matter, and every
// failure as the DOS code that names it. Implementations: the Linux file system
// (host_dos_fs) and files in memory with faults on demand, for tests (memory_dos_fs).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/dos_codes.h"

namespace cdonline {

enum class FileAccess { kReadWrite, kWriteOnly, kReadOnly };

// The outcome of one call. A device fault (the critical error DOS would report: drive not
// ready, write fault, read fault, ...) is recorded whether or not the call itself succeeded;
// it is cleared at the start of every call.
struct DosStatus {
  DosCode dosCode = DosCode::kNone;
  std::optional<DeviceFault> deviceFault = std::nullopt;  // none recorded
  bool Ok() const { return dosCode == DosCode::kNone && !deviceFault; }
  // Failed with this code and no device fault.
  bool Is(DosCode code) const { return !deviceFault && dosCode == code; }
};

using FileHandle = int;

struct OpenResult {
  DosStatus status;
  FileHandle handle = -1;
  bool characterDevice = false;  // the name opened as a device (or pipe), not a disk file
};

struct TransferResult {
  DosStatus status;
  size_t count = 0;  // bytes moved; fewer than asked at the end of the file or on a full disk
};

struct LockResult {
  DosStatus status;
  FileHandle lock = -1;
};

struct LengthResult {
  DosStatus status;
  std::int64_t length = 0;
};

class DosFileSystem {
 public:
  virtual ~DosFileSystem() = default;
  // Opens an existing file. kFileNotFound, kPathNotFound when a directory of the path does
  // not exist, kAccessDenied (a directory, a read-only file, an ambiguous name), kInvalidName.
  virtual OpenResult Open(std::string_view dosPath, FileAccess access) = 0;
  // Creates an empty file with its name in upper case, and closes it again.
  virtual DosStatus Create(std::string_view dosPath) = 0;
  virtual DosStatus Close(FileHandle handle) = 0;
  // One positioned transfer: no separate seek, no buffering.
  virtual TransferResult ReadAt(FileHandle handle, std::int64_t offset,
                                std::span<std::uint8_t> bytes) = 0;
  virtual TransferResult WriteAt(FileHandle handle, std::int64_t offset,
                                 std::span<const std::uint8_t> bytes) = 0;
  virtual LengthResult Length(FileHandle handle) = 0;
  // Makes what was written through `handle` durable on its storage. kDiskFull when the
  // storage has no room left for it; a write fault for an I/O error.
  virtual DosStatus Flush(FileHandle handle) = 0;
  // Takes an exclusive lock on the directory that `dosPath` names, held until ReleaseLock or
  // the end of the process. It is advisory: it keeps out only those that ask for it.
  // kSharingViolation while another holds it; kFileNotFound or kPathNotFound when the
  // directory does not exist.
  virtual LockResult LockDirectory(std::string_view dosPath) = 0;
  virtual void ReleaseLock(FileHandle lock) = 0;
};

// True for a character DOS never allows in a path: * ? " < > | and bytes below 0x20.
bool HasBadNameCharacter(std::string_view dosPath);

}  // namespace cdonline
