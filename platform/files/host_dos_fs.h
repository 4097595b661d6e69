// The DOS file system on the Linux file system, paths resolved by dos_path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/files/dos_fs.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_errors.h"

namespace cdonline {

class HostDosFileSystem : public DosFileSystem {
 public:
  // Drive letters are looked up through `environment`: the run's own (Host.environment), so
  // that the files opened and the paths the messages show agree.
  explicit HostDosFileSystem(EnvironmentLookup environment);

  OpenResult Open(std::string_view dosPath, FileAccess access) override;
  DosStatus Create(std::string_view dosPath) override;
  DosStatus Close(FileHandle handle) override;
  TransferResult ReadAt(FileHandle handle, std::int64_t offset,
                        std::span<std::uint8_t> bytes) override;
  TransferResult WriteAt(FileHandle handle, std::int64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  LengthResult Length(FileHandle handle) override;
  DosStatus Flush(FileHandle handle) override;
  LockResult LockFile(FileHandle handle) override;
  void ReleaseLock(FileHandle lock) override;
  std::optional<ContentStamp> StampContents(FileHandle handle) override;
  StoredExtents CompareStoredExtents(FileHandle a, FileHandle b) override;
  std::string ShownHostPath(std::string_view dosPath) override;
  // A processor each, up to four: past that the memory, not the processors, sets the pace.
  size_t ReadersAtOnce() override;

 private:
  // The status of a failed call on `handle`, naming the file it has open.
  DosStatus Failed(HostCall call, FileHandle handle) const;

  EnvironmentLookup environment_;
  std::map<FileHandle, std::string> openPaths_;  // the host path of each handle Open gave
  // The file-size limit (RLIMIT_FSIZE) as the program was started with it, in bytes; none
  // where it is unlimited. A write it would cut is not begun.
  std::optional<std::uint64_t> fileSizeLimit_;
};

}  // namespace cdonline
