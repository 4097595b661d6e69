/*
 * Checks what the lifetime of a run's scope guarantees: leaving it closes the files, releases the
 * lock and takes the host away, and entering it resets the shared variables of the previous run.
 * The tests therefore first put files, lock and variables into a used state and look at them again
 * after the scope has ended or a new one has begun.
 */
#include "app/run_scope.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/console.h"
#include "app/procedure_steps.h"
#include "app/put_online.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "platform/base/run_end.h"
#include "tests/support/run_harness.h"

namespace cdonline {
namespace {

using testing::HostInstall;
using testing::kDataFile;
using testing::TestHost;

// A run that ends in the middle, with the database open and locked, as a failure leaves it.
void OpenTheDatabase() {
  // Comes first because the path of the database is built from the prefix. The values set after
  // the opening just have to differ from a fresh start.
  DrivePrefix = "C:";
  OpenAreaFile();
  CdNumber = 7;
  AreaCount = 3;
  RecordsChanged = 2;
}

TEST(RunScope, OnEveryWayOutClosesTheFilesAndReleasesTheLockWhileTheHostIsThere) {
  for (bool failing : {false, true}) {
    // kByTheRun leaves it to RunScope to install the host, so its end must also remove it.
    TestHost test({}, nullptr, HostInstall::kByTheRun);
    test.files.AddDirectory("C:\\MWORK");
    test.files.AddFile(kDataFile, std::vector<std::uint8_t>(4096));
    try {
      RunScope run(test.host);
      OpenTheDatabase();
      // Without these two checks, the zeros after the scope would also pass if nothing had been
      // opened.
      ASSERT_EQ(test.files.OpenHandles(), 1);
      ASSERT_EQ(test.files.HeldLocks(), 1);
      if (failing) RaiseFailure(ErrorNumber::kDiskMediaError, 65543);
    } catch (const RunEnded&) {
    }
    EXPECT_EQ(test.files.OpenHandles(), 0) << failing;
    EXPECT_EQ(test.files.HeldLocks(), 0) << failing;
    EXPECT_THROW(CurrentHost(), std::logic_error) << "the host outlived the run";
  }
}

TEST(RunScope, StartsFromNothingWhateverTheLastRunLeft) {
  TestHost first({}, nullptr, HostInstall::kByTheRun);
  first.files.AddDirectory("C:\\MWORK");
  first.files.AddFile(kDataFile, std::vector<std::uint8_t>(4096));
  first.runner.end.signalNumber = 9;
  {
    RunScope run(first.host);
    OpenTheDatabase();
    RunCommand("copy");  // the interpreter was killed
    StartBackupDigest();
    PrintText("left behind");
    AreaBuffer.fill(0x5A);  // the last record it read
  }
  // A screen of 40 columns shows below that the console was measured anew.
  TestHost second({40, 12}, nullptr, HostInstall::kByTheRun);
  RunScope run(second.host);
  EXPECT_EQ(CdNumber, 0);
  EXPECT_EQ(AreaCount, 0);
  EXPECT_EQ(RecordsChanged, 0);
  EXPECT_EQ(DrivePrefix, "");
  EXPECT_EQ(AreaBuffer, AreaRecord{}) << "the last run's record";
  EXPECT_EQ(second.files.OpenHandles(), 0);
  EXPECT_EQ(InterpreterEnd().signalNumber, 0);
  EXPECT_FALSE(CurrentSession().digest.state) << "the last run's digest";
  EXPECT_FALSE(CurrentSession().runFile) << "the last run's file";
  const ConsoleState& console = CurrentConsoleState();
  EXPECT_EQ(console.width, 40);
  EXPECT_EQ(console.row, 1);
  EXPECT_EQ(console.col, 1);
}

// One session at a time: a second scope would share, and then close, the first one's files.
TEST(RunScope, NoSecondSessionWhileOneIsInForce) {
  TestHost test;
  EXPECT_THROW(AreaSession second, std::logic_error);
  // The refused second session must leave the first one in force.
  EXPECT_NO_THROW(CurrentSession());
}

}  // namespace
}  // namespace cdonline
