/*
 * Moves whole records between AreaBuffer and the file open under AreaFileNumber, and counts them.
 * OpenAndReadArea and WriteAreaAndClose bracket a change made in the buffer while the file stays
 * open; the Once forms open and close around a single transfer. For a record number below 1 the
 * transfers return before they open, move or close anything.
 */
#include "areadb/area_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "areadb/area_file_parts.h"
#include "areadb/area_record.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;
using namespace area_file_parts;

namespace {

std::int64_t RecordOffset(std::int16_t recordNumber) {
  // Record 1 begins at offset 0, record 3 at 8192, and the highest, 32767, at 134209536.
  return (static_cast<std::int32_t>(recordNumber) - 1) *
         static_cast<std::int64_t>(kAreaRecordLength);
}

}  // namespace

void ReadArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) RaiseFailure(ErrorNumber::kBadFileNumber, kReadNotOpen);
  if (file->device) RaiseFailure(ErrorNumber::kBadFileMode, kReadDevice);
  if (file->access == FileAccess::kWriteOnly)
    RaiseFailure(ErrorNumber::kPathFileAccessError, kReadWriteOnly);
  TransferResult read = Files().ReadAt(file->handle, RecordOffset(recordNumber), AreaBuffer);
  FailUnlessOk(read.status, kReadFailed);
  // A read that meets the end of the file comes back short. Zeros replace what the buffer held of
  // an earlier record: after 1000 bytes read, the last 3096 are cleared.
  std::fill(AreaBuffer.begin() + static_cast<ptrdiff_t>(read.count), AreaBuffer.end(), 0);
}

void WriteArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) RaiseFailure(ErrorNumber::kBadFileNumber, kWriteNotOpen);
  if (file->device) RaiseFailure(ErrorNumber::kBadFileMode, kWriteDevice);
  if (file->access == FileAccess::kReadOnly)
    RaiseFailure(ErrorNumber::kPathFileAccessError, kWriteReadOnly);
  // Marked before the write, as one that fails may already have changed the file; the session's
  // destructor flushes only files marked so.
  file->written = true;
  TransferResult written = Files().WriteAt(file->handle, RecordOffset(recordNumber), AreaBuffer);
  // No room is a short write, wherever the host said so.
  FailUnlessOk(written.status, written.status.Is(DosCode::kDiskFull) ? kWriteShort : kWriteFailed);
  // An Ok status can still come with fewer bytes than a record, which counts as a full disk too.
  if (written.count < kAreaRecordLength) RaiseFailure(ErrorNumber::kDiskFull, kWriteShort);
}

std::int32_t CountAreas() {
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) RaiseFailure(ErrorNumber::kBadFileNumber, kCountNotOpen);
  LengthResult length = Files().Length(file->handle);
  FailUnlessOk(length.status, kCountFailed);
  // A part of a record at the end is not counted: 10000 bytes give 2.
  std::int64_t records = length.length / static_cast<std::int64_t>(kAreaRecordLength);
  return static_cast<std::int32_t>(std::min<std::int64_t>(records, INT32_MAX));
}

std::optional<ContentStamp> StampOfOpenAreaFile() {
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  // Without a stamp VerifyBackup cannot let the digest stand for FAREA.DAT and compares the bytes
  // instead.
  if (file == nullptr || file->device) return std::nullopt;
  return Files().StampContents(file->handle);
}

void OpenAndReadArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  OpenAreaFile();
  ReadArea(recordNumber);
}

void WriteAreaAndClose(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  // A failure raised here skips the close below; the session's destructor closes what is still
  // open.
  WriteArea(recordNumber);
  CloseAreaFile();
}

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
