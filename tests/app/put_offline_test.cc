/*
 * Runs PutCdOffline at the upper limit of the database size. OnlineAreas builds the records, the
 * Harness runs the procedure with a scripted answer, and the tests look at the outcome, the count
 * of changed records and the file's bytes. 32766 records succeed; one more ends in error 6 with
 * nothing written.
 */
#include "app/put_offline.h"

#include <gtest/gtest.h>

#include "app/procedure_steps.h"
#include "areadb/area_accessors.h"
#include "areadb/area_record.h"
#include "tests/support/run_harness.h"

namespace cdonline {
namespace {

using testing::Harness;
using testing::kDataFile;
using testing::OnlineCdArea;
using testing::RecordOf;

// `count` online CD-ROM areas.
std::vector<std::uint8_t> OnlineAreas(size_t count) {
  AreaRecord online = OnlineCdArea("online");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * kAreaRecordLength);
  for (size_t n = 0; n < count; ++n) bytes.insert(bytes.end(), online.begin(), online.end());
  return bytes;
}

// The largest database a run takes, every record an online CD-ROM area: all of them go offline.
TEST(PutCdOffline, DiscOfTheLargestSizeGoesWhollyOffline) {
  Harness harness;
  harness.AddDatabase(OnlineAreas(32766));
  harness.keyboard.AddLaterKey({'y', 0x15});
  RunEnded end = harness.Run("C: 7", PutCdOffline);
  EXPECT_EQ(end.outcome, RunOutcome::kPutOffline);
  EXPECT_FALSE(end.IsFailure());
  EXPECT_EQ(RecordsChanged, 32766);
  std::vector<std::uint8_t> after = harness.files.Bytes(kDataFile);
  // First, middle and last record stand for the whole file; RecordOf counts from 1.
  for (size_t n : {size_t{1}, size_t{16383}, size_t{32766}}) {
    AreaRecord record = RecordOf(after, n);
    EXPECT_EQ(GetOfflineFlag(record), 1) << "record " << n;
    EXPECT_EQ(GetOfflineCdNumber(record), 7) << "record " << n;
  }
}

TEST(PutCdOffline, Exactly32767RecordsFailAtItsOwnPassBeforeTheQuestion) {
  // No key is scripted: the run has to fail before it would ask.
  Harness harness;
  harness.AddDatabase(OnlineAreas(32767));
  RunEnded end = harness.Run("C: 7", PutCdOffline);
  EXPECT_EQ(NumberOf(end.errorNumber), 6);
  EXPECT_EQ(end.location, 6U);
  EXPECT_EQ(harness.files.Calls(FsCall::kWriteAt), 0);
}

}  // namespace
}  // namespace cdonline
