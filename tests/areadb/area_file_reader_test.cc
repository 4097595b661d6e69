/*
 * Checks the reader that takes single records from an area file without changing it. The tests
 * build a file in memory, open it through AreaFileReader and compare record contents, byte counts
 * and statuses. Failures come back as status values, and the reader's destruction closes the
 * handle, which the handle counts confirm.
 */
#include "areadb/area_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/doubles/memory_dos_fs.h"

namespace cdonline {
namespace {

constexpr const char* kFile = "C:\\MWORK\\FAREA.DAT";

// Two whole records and a piece of 10 bytes, each byte telling where it lies.
std::vector<std::uint8_t> TwoRecordsAndAPiece() {
  std::vector<std::uint8_t> bytes(2 * kAreaRecordLength + 10);
  // Since 4096 * 7 is a multiple of 256, i * 7 alone would repeat in every record. Adding i / 4096
  // separates them: bytes 0, 4096 and 8192 hold 0, 1 and 2.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  return bytes;
}

TEST(AreaFileReader, ReadsWholeRecordsThePieceAndNothingPastTheEnd) {
  MemoryDosFileSystem files;
  files.AddDirectory("C:\\MWORK");
  std::vector<std::uint8_t> bytes = TwoRecordsAndAPiece();
  files.AddFile(kFile, bytes);
  {
    AreaFileReader reader(files, "c:\\mwork\\farea.dat");
    ASSERT_TRUE(reader.OpenStatus().Ok());
    EXPECT_FALSE(reader.IsDevice());
    EXPECT_EQ(reader.Length().length, static_cast<std::int64_t>(bytes.size()));
    AreaRecord record;
    // Filled before each read, so the zeros checked later must have been put there by the read
    // itself.
    record.fill(0xEE);
    EXPECT_EQ(reader.ReadRecord(2, record).count, kAreaRecordLength);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), bytes.begin() + 4096));
    record.fill(0xEE);
    // Record 3 has only 10 bytes in the file. The count tells how many are real; the rest of the
    // buffer is zeroed.
    EXPECT_EQ(reader.ReadRecord(3, record).count, 10U);
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + 10, bytes.begin() + 8192));
    EXPECT_TRUE(std::all_of(record.begin() + 10, record.end(), [](auto b) { return b == 0; }));
    record.fill(0xEE);
    EXPECT_EQ(reader.ReadRecord(4, record).count, 0U);
    EXPECT_EQ(record, AreaRecord{});
    EXPECT_EQ(files.Bytes(kFile), bytes) << "read only";
  }
  EXPECT_EQ(files.OpenHandles(), 0);
}

TEST(AreaFileReader, GivesEveryFailureBackAndClosesWhatItOpened) {
  MemoryDosFileSystem files;
  files.AddDirectory("C:\\MWORK");
  files.AddFile(kFile, TwoRecordsAndAPiece());
  EXPECT_TRUE(
      AreaFileReader(files, "C:\\MWORK\\FAREA.006").OpenStatus().Is(DosCode::kFileNotFound));
  // Opening number 2, because the missing file above was number 1. The injected fault is recorded
  // although the call itself succeeds, so there is a handle to close.
  files.Inject(FsCall::kOpen, 2, RecordFault(DeviceFault::kDriveNotReady));
  {
    AreaFileReader faulted(files, kFile);
    EXPECT_EQ(faulted.OpenStatus().deviceFault, DeviceFault::kDriveNotReady);
  }
  EXPECT_EQ(files.OpenHandles(), 0) << "an opening with a fault recorded is closed too";
  files.Inject(FsCall::kReadAt, 1, FailWith(DosCode::kAccessDenied));
  AreaFileReader reader(files, kFile);
  AreaRecord record{};
  EXPECT_TRUE(reader.ReadRecord(1, record).status.Is(DosCode::kAccessDenied));
  // The injected failure hits only the first read, and the same reader goes on working after it.
  EXPECT_EQ(reader.ReadRecord(1, record).count, kAreaRecordLength);
}

}  // namespace
}  // namespace cdonline
