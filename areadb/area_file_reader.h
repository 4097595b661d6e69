// FAREA.DAT or its backup opened for reading only, apart from the run's own opening of
// FAREA.DAT (no file number, no run lock): what the check of the backup and farea read the two
// files through. Each call gives back the host's outcome, for the caller to end the run with
// or to report; the file is closed on every way out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "areadb/area_record.h"
#include "platform/files/dos_fs.h"

namespace cdonline {

class AreaFileReader {
 public:
  // Opens the file for reading only; OpenStatus says whether it could be.
  AreaFileReader(DosFileSystem& files, std::string_view dosPath);
  ~AreaFileReader();
  AreaFileReader(const AreaFileReader&) = delete;
  AreaFileReader& operator=(const AreaFileReader&) = delete;

  // The outcome of the opening; the calls below need it to have succeeded.
  const DosStatus& OpenStatus() const { return opened_.status; }
  // The name opened as a device (or pipe), not a disk file.
  bool IsDevice() const { return opened_.characterDevice; }
  const FileIdentity& Identity() const { return opened_.identity; }
  // For asking the file system about the open file (its stored extents, its stamp).
  FileHandle Handle() const { return opened_.handle; }

  LengthResult Length();
  // Fills `bytes` from `offset`; fewer bytes only at the end of the file.
  TransferResult ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes);
  // Record n (from 1) as far as the file holds it, into `record`, the rest of which is zero:
  // the count is 4096 for a whole record, less for a piece at the end, 0 past the end.
  TransferResult ReadRecord(size_t recordNumber, AreaRecord& record);

 private:
  DosFileSystem& files_;
  OpenResult opened_;
};

}  // namespace cdonline
