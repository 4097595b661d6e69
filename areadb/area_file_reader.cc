#include "areadb/area_file_reader.h"

namespace cdonline {

AreaFileReader::AreaFileReader(DosFileSystem& files, std::string_view dosPath)
    : files_(files), opened_(files.Open(dosPath, FileAccess::kReadOnly)) {}

AreaFileReader::~AreaFileReader() {
  // An opening can succeed with a device fault recorded: whatever was opened is closed.
  if (opened_.handle >= 0) files_.Close(opened_.handle);
}

LengthResult AreaFileReader::Length() { return files_.Length(opened_.handle); }

TransferResult AreaFileReader::ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
  return files_.ReadAt(opened_.handle, offset, bytes);
}

TransferResult AreaFileReader::ReadRecord(size_t recordNumber, AreaRecord& record) {
  record.fill(0);
  return ReadAt(static_cast<std::int64_t>((recordNumber - 1) * kAreaRecordLength), record);
}

}  // namespace cdonline
