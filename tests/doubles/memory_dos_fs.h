// Files in memory with failures on demand, for tests. Paths are compared in upper case with
// \ as the only separator, so C:\MWORK\FAREA.DAT and c:/mwork/farea.dat are one file.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/dos_fs.h"

namespace cdonline {

enum class FsCall {
  kOpen,
  kCreate,
  kClose,
  kReadAt,
  kWriteAt,
  kLength,
  kFlush,
  kLock,
  kStamp,
  kCompareExtents
};

// What happens to one call: made with the helpers below.
struct FsInjection {
  DosStatus failWith = {};                                // fails without doing anything
  std::optional<DeviceFault> deviceFault = std::nullopt;  // does its work, records the fault
  std::optional<size_t> shortWrite = std::nullopt;        // writes only that many bytes
};

inline FsInjection FailWith(DosCode code) { return {.failWith = {code}}; }
inline FsInjection FailWith(DosStatus status) { return {.failWith = status}; }
inline FsInjection RecordFault(DeviceFault fault) { return {.deviceFault = fault}; }
inline FsInjection ShortWrite(size_t bytes) { return {.shortWrite = bytes}; }

class MemoryDosFileSystem : public DosFileSystem {
 public:
  void AddDirectory(std::string_view dosPath);
  void AddFile(std::string_view dosPath, std::vector<std::uint8_t> bytes, bool readOnly = false);
  void AddCharacterDevice(std::string_view dosPath);
  // `dosPath` becomes a clone of `source`: the same bytes in the same storage, until either is
  // written.
  void AddClone(std::string_view dosPath, std::string_view source);
  bool Exists(std::string_view dosPath) const;
  const std::vector<std::uint8_t>& Bytes(std::string_view dosPath) const;

  // The `nth` call (from 1) of kind `call` meets `injection`.
  void Inject(FsCall call, int nth, FsInjection injection);
  int Calls(FsCall call) const;
  int OpenHandles() const { return static_cast<int>(open_.size()); }

  OpenResult Open(std::string_view dosPath, FileAccess access) override;
  DosStatus Create(std::string_view dosPath) override;
  DosStatus Close(FileHandle handle) override;
  TransferResult ReadAt(FileHandle handle, std::int64_t offset,
                        std::span<std::uint8_t> bytes) override;
  TransferResult WriteAt(FileHandle handle, std::int64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  LengthResult Length(FileHandle handle) override;
  // Flush makes nothing more durable in memory; it counts, and fails on demand.
  DosStatus Flush(FileHandle handle) override;
  // A file that is locked already (by a test standing for another run) gives 32, held by
  // another run.
  LockResult LockFile(FileHandle handle) override;
  void ReleaseLock(FileHandle lock) override;
  int HeldLocks() const { return static_cast<int>(locks_.size()); }
  // The length and a count of the writes to the file; none when an injection fails the call.
  std::optional<ContentStamp> StampContents(FileHandle handle) override;
  // kAllShared for a clone and its source while neither is written; kNotKnown otherwise, and
  // when an injection fails the call.
  StoredExtents CompareStoredExtents(FileHandle a, FileHandle b) override;
  // Files in memory have no host path.
  std::string ShownHostPath(std::string_view) override { return {}; }
  // 1 unless a test sets more; reads are then served one at a time, in whatever order the
  // threads come.
  size_t ReadersAtOnce() override { return readersAtOnce_; }
  void SetReadersAtOnce(size_t readers) { readersAtOnce_ = readers; }
  // Every later read of the file `dosPath` whose bytes take in `offset` fails with `status`, as
  // a bad sector fails whatever reads it.
  void FailReadsOver(std::string_view dosPath, std::int64_t offset, DosStatus status);
  // Another file takes the name `dosPath` (a new identity), with `bytes`.
  void ReplaceFile(std::string_view dosPath, std::vector<std::uint8_t> bytes);

 private:
  struct File {
    std::vector<std::uint8_t> bytes;
    bool readOnly = false;
    bool device = false;
    std::uint64_t identity = 0;
    std::int64_t writes = 0;
    std::optional<std::uint64_t> storage = std::nullopt;  // shared with its clones while set
  };
  static std::string Key(std::string_view dosPath);
  static std::string Parent(const std::string& key);
  // Counts the call and gives its injection, if any.
  std::optional<FsInjection> Enter(FsCall call);
  File* FileOf(FileHandle handle);
  static std::optional<DeviceFault> FaultOf(const std::optional<FsInjection>& injection);

  std::map<std::string, File> files_;
  std::set<std::string> directories_;
  std::map<FileHandle, std::string> open_;
  std::map<FileHandle, std::uint64_t> locks_;  // the identity of the file each lock holds
  FileHandle nextHandle_ = 100;
  std::uint64_t nextIdentity_ = 1;
  std::uint64_t nextStorage_ = 1;
  std::map<FsCall, int> calls_;
  std::map<std::pair<FsCall, int>, FsInjection> injections_;
  size_t readersAtOnce_ = 1;
  std::mutex reading_;  // ReadAt from several threads
  struct BadSpot {
    std::uint64_t identity;  // of the file
    std::int64_t offset;
    DosStatus status;
  };
  std::vector<BadSpot> badSpots_;
};

}  // namespace cdonline
