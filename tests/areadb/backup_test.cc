#include "areadb/backup.h"

#include <gtest/gtest.h>
#include <functional>

#include "areadb/area_file.h"
#include "areadb/failure_locations.h"
#include "platform/files/environment.h"
#include "tests/doubles/memory_dos_fs.h"
#include "tests/support/case_name.h"
#include "tests/support/outcome.h"
#include "tests/support/run_harness.h"

namespace cdonline {
namespace {

using testing::FailureOf;
using testing::OutcomeOf;
using testing::RecordingRunner;

struct CommandCase {
  std::string prefix;
  std::string text;
};

class CommandText : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandText, CopiesTheDataFileToTheBackupName) {
  DrivePrefix = GetParam().prefix;
  EXPECT_EQ(BackupCommandText(), GetParam().text);
  EXPECT_EQ(BackupCommandText().size(), 38 + 2 * GetParam().prefix.size());
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, CommandText,
    ::testing::Values(CommandCase{"C:", "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"},
                      CommandCase{"", "copy \\mwork\\farea.dat \\mwork\\farea.006"},
                      CommandCase{"D:\\BBS",
                                  "copy D:\\BBS\\mwork\\farea.dat D:\\BBS\\mwork\\farea.006"}));

struct ComspecCase {
  std::vector<std::string> environment;
  const char* value;  // null when there is none
};

class Comspec : public ::testing::TestWithParam<ComspecCase> {};

TEST_P(Comspec, ExactNameAndBlanksAfterTheEqualsSignSkipped) {
  const char* found = FindComspec(GetParam().environment);
  if (GetParam().value == nullptr) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Comspec,
    ::testing::Values(ComspecCase{{"COMSPEC=C:\\COMMAND.COM"}, "C:\\COMMAND.COM"},
                      ComspecCase{{"COMSPEC=   /bin/doscmd"}, "/bin/doscmd"},
                      ComspecCase{{"comspec=/bin/doscmd"}, nullptr},
                      ComspecCase{{"COMSPECX=/bin/doscmd", "XCOMSPEC=/x"}, nullptr},
                      ComspecCase{{"PATH=/bin", "COMSPEC=/a", "COMSPEC=/b"}, "/a"},
                      ComspecCase{{}, nullptr}));

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    test.host.environment = {"COMSPEC= C:\\DOS\\COMMAND.COM", "DOS_DRIVE_C=/srv"};
    files.AddDirectory("C:\\MWORK");
    files.AddFile("C:\\MWORK\\FAREA.DAT", data);
    DrivePrefix = "C:";
  }
  testing::TestHost test;
  MemoryDosFileSystem& files = test.files;
  testing::RecordingRunner& runner = test.runner;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(3 * 4096 + 100, 0x5A);
};

TEST_F(Backup, PassesTheWholeCommandTextEvenPast124Characters) {
  DrivePrefix = "C:\\" + std::string(41, 'p');  // 44 characters: a 126-character command
  RunCommand(BackupCommandText());
  ASSERT_EQ(runner.calls.size(), 1U);
  EXPECT_EQ(runner.calls[0].program, "C:\\DOS\\COMMAND.COM");
  ASSERT_EQ(runner.calls[0].arguments.size(), 2U);
  EXPECT_EQ(runner.calls[0].arguments[0], "/C");
  EXPECT_EQ(runner.calls[0].arguments[1].size(), 126U);
  EXPECT_TRUE(runner.calls[0].arguments[1].ends_with("\\mwork\\farea.006"));
}

TEST_F(Backup, NoComspecIsFive) {
  test.host.environment = {"PATH=/bin"};
  EXPECT_EQ(FailureOf([] { RunCommand("copy a b"); }), 5);
  EXPECT_TRUE(runner.calls.empty());
}

// An empty name would start the working directory: 75 at the start, with nothing started and
// no host path to name.
TEST_F(Backup, EmptyComspecIs75AtTheStartAndStartsNothing) {
  for (const char* entry : {"COMSPEC=", "COMSPEC=   "}) {
    test.host.environment = {entry};
    RunEnded end = OutcomeOf([] { RunCommand("copy a b"); });
    EXPECT_EQ(NumberOf(end.errorNumber), 75) << entry;
    EXPECT_EQ(end.location, locations::kInterpreterFailed) << entry;
    EXPECT_EQ(end.hostError, 0) << entry;
  }
  EXPECT_TRUE(runner.calls.empty());
}

TEST_F(Backup, OutcomeOfTheCommandIsNotExamined) {
  runner.result = {};
  EXPECT_EQ(FailureOf([] { RunCommand("copy missing elsewhere"); }), 0);
}

TEST_F(Backup, DeviceFaultWhileTheInterpreterRanGivesItsNumber) {
  runner.result = {DosCode::kNone, DeviceFault::kGeneralFailure};
  EXPECT_EQ(FailureOf([] { RunCommand("copy a b"); }), 57);
}

TEST_F(Backup, ExactCopyLetsTheRunGoOn) {
  runner.onRun = [this] { files.AddFile("C:\\MWORK\\FAREA.006", data); };
  EXPECT_EQ(FailureOf([] { BackupAreaFile(); }), 0);
  EXPECT_EQ(runner.calls.size(), 1U);
  EXPECT_EQ(files.OpenHandles(), 0);
}

struct BadBackup {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> spoil;  // empty: no FAREA.006 at all
  int errorNumber;
  ErrorLocation location;
};

class Verify : public Backup, public ::testing::WithParamInterface<BadBackup> {};

// The records a pass read, in order, as the existence pass takes them into the digest.
void DigestTheRecords(std::int16_t records) {
  OpenAreaFile();
  StartBackupDigest();
  for (std::int16_t n = 1; n <= records; ++n) {
    ReadArea(n);
    AddRecordToBackupDigest();
  }
  CloseAreaFile();
}

// Compared byte for byte, and with the three whole records through the digest.
TEST_P(Verify, AnythingButAnExactCopyEndsTheRun) {
  if (GetParam().spoil) {
    std::vector<std::uint8_t> copy = data;
    GetParam().spoil(copy);
    files.AddFile("C:\\MWORK\\FAREA.006", copy);
  }
  for (bool digested : {false, true}) {
    test.StartNewSession();
    DrivePrefix = "C:";
    if (digested) DigestTheRecords(3);
    RunEnded end = testing::OutcomeOf([] { BackupAreaFile(); });
    EXPECT_EQ(NumberOf(end.errorNumber), GetParam().errorNumber) << digested;
    EXPECT_EQ(end.location, GetParam().location) << digested;
    EXPECT_EQ(files.OpenHandles(), 0);
    EXPECT_EQ(files.Bytes("C:\\MWORK\\FAREA.DAT"), data);
  }
}

TEST_F(Backup, DigestedCopyNeedsNoSecondReadOfTheDatabase) {
  DigestTheRecords(3);
  runner.onRun = [this] { files.AddFile("C:\\MWORK\\FAREA.006", data); };
  int readsBefore = files.Calls(FsCall::kReadAt);
  EXPECT_EQ(FailureOf([] { BackupAreaFile(); }), 0);
  // The copy in 16 KiB pieces (one here) and the two files' last 100 bytes.
  EXPECT_EQ(files.Calls(FsCall::kReadAt) - readsBefore, 3);
}

// Another program, which the run lock does not keep out, writes a record into FAREA.DAT after
// the pass took the digest: before the interpreter copies (the copy holds the write) or while
// it copies (the copy lacks it). The check is against FAREA.DAT as it is then.
struct OtherWrite {
  const char* name;
  bool beforeTheCopy;
  int errorNumber;
  ErrorLocation location;
};

class WrittenByAnother : public Backup, public ::testing::WithParamInterface<OtherWrite> {};

TEST_P(WrittenByAnother, CheckIsAgainstTheDatabaseAsItIsAtTheCheck) {
  DigestTheRecords(3);
  std::vector<std::uint8_t> changed = data;
  changed[5000] ^= 1;
  runner.onRun = [this, changed] {
    if (!GetParam().beforeTheCopy) files.AddFile("C:\\MWORK\\FAREA.006", data);
    OpenResult other = files.Open("C:\\MWORK\\FAREA.DAT", FileAccess::kReadWrite);
    files.WriteAt(other.handle, 0, changed);
    files.Close(other.handle);
    if (GetParam().beforeTheCopy) files.AddFile("C:\\MWORK\\FAREA.006", changed);
  };
  int readsBefore = files.Calls(FsCall::kReadAt);
  RunEnded end = testing::OutcomeOf([] { BackupAreaFile(); });
  EXPECT_EQ(NumberOf(end.errorNumber), GetParam().errorNumber);
  EXPECT_EQ(end.location, GetParam().location);
  // FAREA.DAT was read again, with the copy, in one piece each (64 KiB at most): the digest speaks
  // only for the database the pass read.
  EXPECT_EQ(files.Calls(FsCall::kReadAt) - readsBefore, 2);
  EXPECT_EQ(files.Bytes("C:\\MWORK\\FAREA.DAT"), changed);
  EXPECT_EQ(files.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, WrittenByAnother,
                         ::testing::Values(OtherWrite{"BeforeTheCopy", true, 0, 0},
                                           OtherWrite{"WhileTheInterpreterCopies", false, 57, 13}),
                         testing::CaseName());

// A database whose stamp cannot be had at the check (FAT's 2-second times, a write in the
// current tick) is read again, even where the digest would have matched.
TEST_F(Backup, DatabaseWithoutAStampAtTheCheckIsReadAgain) {
  DigestTheRecords(3);
  runner.onRun = [this] { files.AddFile("C:\\MWORK\\FAREA.006", data); };
  files.Inject(FsCall::kStamp, files.Calls(FsCall::kStamp) + 1, FailWith(DosCode::kGeneralFailure));
  int readsBefore = files.Calls(FsCall::kReadAt);
  EXPECT_EQ(FailureOf([] { BackupAreaFile(); }), 0);
  // Both files whole, in one piece each (64 KiB at most).
  EXPECT_EQ(files.Calls(FsCall::kReadAt) - readsBefore, 2);
}

// A database of more than one piece (40 records, 160 KiB): through the digest FAREA.006 is read
// in 16 KiB pieces, byte for byte both files in 64 KiB pieces each; a byte that differs in the
// last piece is found either way.
TEST_F(Backup, CopyOfSeveralPiecesIsReadWholeAndComparedInEveryPiece) {
  data.assign(40 * 4096, 0x5A);
  files.AddFile("C:\\MWORK\\FAREA.DAT", data);
  struct Case {
    bool digested;
    bool differs;
    int reads;
  };
  for (Case c :
       {Case{true, false, 10}, Case{false, false, 6}, Case{true, true, 10}, Case{false, true, 6}}) {
    test.StartNewSession();
    DrivePrefix = "C:";
    std::vector<std::uint8_t> copy = data;
    if (c.differs) copy[160000] ^= 1;
    runner.onRun = [this, copy] { files.AddFile("C:\\MWORK\\FAREA.006", copy); };
    if (c.digested) DigestTheRecords(40);
    int readsBefore = files.Calls(FsCall::kReadAt);
    RunEnded end = testing::OutcomeOf([] { BackupAreaFile(); });
    EXPECT_EQ(NumberOf(end.errorNumber), c.differs ? 57 : 0) << c.digested << c.differs;
    EXPECT_EQ(end.location, c.differs ? 13U : 0U) << c.digested << c.differs;
    EXPECT_EQ(files.Calls(FsCall::kReadAt) - readsBefore, c.reads) << c.digested << c.differs;
    EXPECT_EQ(files.OpenHandles(), 0);
  }
}

// A database of several parts of the digest (1000 records: three parts of 1 MiB and one of
// 928 KiB), read back by four readers at once, by one, and by more readers than parts. Whatever
// order the readers take the parts in, the outcome is that of the first part in the file that is
// not the copy's: a byte that differs ends the run as a copy that differs (57), a read that fails
// as that read (here a read fault, 72), and whichever part comes first in the file wins.
struct PartsCase {
  const char* name;
  std::vector<std::int64_t> changedBytes;  // in the copy
  std::vector<std::int64_t> badSpots;      // reads of the copy over them fail
  int errorNumber;
  ErrorLocation location;
};

class SeveralParts : public Backup, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(SeveralParts, FirstPartThatIsNotTheCopysDecides) {
  data.resize(1000 * 4096);
  for (size_t n = 0; n < data.size(); ++n) data[n] = static_cast<std::uint8_t>(n * 7 + n / 4096);
  files.AddFile("C:\\MWORK\\FAREA.DAT", data);
  std::vector<std::uint8_t> copy = data;
  for (std::int64_t offset : GetParam().changedBytes) copy[static_cast<size_t>(offset)] ^= 0x20;
  runner.onRun = [this, copy] {
    files.AddFile("C:\\MWORK\\FAREA.006", copy);
    for (std::int64_t offset : GetParam().badSpots) {
      files.FailReadsOver("C:\\MWORK\\FAREA.006", offset,
                          {DosCode::kNone, DeviceFault::kReadFault});
    }
  };
  for (size_t readers : {4U, 1U, 9U}) {
    test.StartNewSession();
    DrivePrefix = "C:";
    files.SetReadersAtOnce(readers);
    DigestTheRecords(1000);
    int readsBefore = files.Calls(FsCall::kReadAt);
    RunEnded end = testing::OutcomeOf([] { BackupAreaFile(); });
    EXPECT_EQ(NumberOf(end.errorNumber), GetParam().errorNumber) << readers;
    EXPECT_EQ(end.location, GetParam().location) << readers;
    if (GetParam().errorNumber == 0) {
      // FAREA.006 alone, in 16 KiB pieces.
      EXPECT_EQ(files.Calls(FsCall::kReadAt) - readsBefore, 250) << readers;
    }
    EXPECT_EQ(files.OpenHandles(), 0);
  }
}

constexpr std::int64_t kMiB = 1 << 20;

// Records that fill their last part (512: two parts of 256), read back by two readers: no
// empty part is taken into the digest at the end, and the last byte is compared.
TEST_F(Backup, DigestOfWholePartsOnly) {
  data.assign(512 * 4096, 0x3C);
  files.AddFile("C:\\MWORK\\FAREA.DAT", data);
  files.SetReadersAtOnce(2);
  for (bool lastByteChanged : {false, true}) {
    test.StartNewSession();
    DrivePrefix = "C:";
    std::vector<std::uint8_t> copy = data;
    if (lastByteChanged) copy.back() ^= 1;
    runner.onRun = [this, copy] { files.AddFile("C:\\MWORK\\FAREA.006", copy); };
    DigestTheRecords(512);
    int readsBefore = files.Calls(FsCall::kReadAt);
    EXPECT_EQ(FailureOf([] { BackupAreaFile(); }), lastByteChanged ? 57 : 0);
    EXPECT_EQ(files.Calls(FsCall::kReadAt) - readsBefore, 128) << "FAREA.006 alone";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SeveralParts,
    ::testing::Values(
        PartsCase{"Copy", {}, {}, 0, 0}, PartsCase{"ByteDiffersInTheFirstPart", {5}, {}, 57, 13},
        PartsCase{"ByteDiffersAtTheStartOfTheThirdPart", {2 * kMiB}, {}, 57, 13},
        PartsCase{"ByteDiffersAtTheEndOfTheLastPart", {1000 * 4096 - 1}, {}, 57, 13},
        PartsCase{"ReadFailsInTheSecondPart", {}, {kMiB + 40000}, 72, 12},
        PartsCase{"ReadFailureBeforeADifference", {3 * kMiB + 1}, {kMiB / 2}, 72, 12},
        PartsCase{"DifferenceBeforeAReadFailure", {kMiB - 1}, {3 * kMiB + 8}, 57, 13},
        // A part is compared once it is read whole.
        PartsCase{"ReadFailsInThePartOfADifference", {2 * kMiB + 1}, {2 * kMiB + 40000}, 72, 12}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Copies, Verify,
    ::testing::Values(
        BadBackup{"Missing", {}, 53, 12},
        BadBackup{"Empty", [](auto& copy) { copy.clear(); }, 57, 13},
        BadBackup{"CutShort", [](auto& copy) { copy.resize(3 * 4096); }, 57, 13},
        BadBackup{"Longer", [](auto& copy) { copy.push_back(0); }, 57, 13},
        BadBackup{"OneByteDiffersInTheLastPiece", [](auto& copy) { copy.back() ^= 1; }, 57, 13},
        BadBackup{"OneByteDiffersAtTheStart", [](auto& copy) { copy.front() ^= 1; }, 57, 13}),
    testing::CaseName());

// How the interpreter's FAREA.006 came about, for the check that need not read a clone.
struct MadeBackup {
  const char* name;
  std::function<void(MemoryDosFileSystem&)> beforePass;  // may be empty
  std::function<void(MemoryDosFileSystem&)> interpreter;
  int errorNumber;
  ErrorLocation location;
  bool backupRead;  // whether the check had to read the files
};

class Clone : public Backup, public ::testing::WithParamInterface<MadeBackup> {};

constexpr const char* kData = "C:\\MWORK\\FAREA.DAT";
constexpr const char* kCopy = "C:\\MWORK\\FAREA.006";

void RewriteOneByte(MemoryDosFileSystem& files, const char* path, std::int64_t offset) {
  std::vector<std::uint8_t> byte{
      static_cast<std::uint8_t>(files.Bytes(path)[static_cast<size_t>(offset)] ^ 1)};
  OpenResult file = files.Open(path, FileAccess::kReadWrite);
  files.WriteAt(file.handle, offset, byte);
  files.Close(file.handle);
}

TEST_P(Clone, IsNotReadWhileTheFileSystemVouchesForIt) {
  if (GetParam().beforePass) GetParam().beforePass(files);
  DigestTheRecords(3);
  runner.onRun = [this] { GetParam().interpreter(files); };
  int readsBefore = files.Calls(FsCall::kReadAt);
  RunEnded end = testing::OutcomeOf([] { BackupAreaFile(); });
  EXPECT_EQ(NumberOf(end.errorNumber), GetParam().errorNumber);
  EXPECT_EQ(end.location, GetParam().location);
  EXPECT_EQ(files.Calls(FsCall::kReadAt) > readsBefore, GetParam().backupRead);
  EXPECT_EQ(files.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Backups, Clone,
    ::testing::Values(
        MadeBackup{"Clone", {}, [](auto& files) { files.AddClone(kCopy, kData); }, 0, 0, false},
        MadeBackup{"CloneWithOneByteRewritten",
                   {},
                   [](auto& files) {
                     files.AddClone(kCopy, kData);
                     RewriteOneByte(files, kCopy, 3 * 4096 + 7);
                   },
                   57,
                   13,
                   true},
        MadeBackup{"CloneWithOneRecordByteRewritten",
                   {},
                   [](auto& files) {
                     files.AddClone(kCopy, kData);
                     RewriteOneByte(files, kCopy, 4096);
                   },
                   57,
                   13,
                   true},
        MadeBackup{"CloneTheFileSystemCannotVouchFor",
                   {},
                   [](auto& files) {
                     files.AddClone(kCopy, kData);
                     files.Inject(FsCall::kCompareExtents, 1, FailWith(DosCode::kGeneralFailure));
                   },
                   0,
                   0,
                   true},
        // Written in place by a program that ignores the run lock, after the pass read it:
        // the clone is of the database as it is, which is read again to show it.
        MadeBackup{"CloneOfTheDatabaseWrittenAfterThePass",
                   {},
                   [](auto& files) {
                     RewriteOneByte(files, kData, 5000);
                     files.AddClone(kCopy, kData);
                   },
                   0,
                   0,
                   true},
        MadeBackup{"DatabaseWrittenAfterItWasCloned",
                   {},
                   [](auto& files) {
                     files.AddClone(kCopy, kData);
                     RewriteOneByte(files, kData, 5000);
                   },
                   57,
                   13,
                   true},
        MadeBackup{"CloneOfADatabaseNotStampedAsThePassBegan",
                   [](auto& files) {
                     files.Inject(FsCall::kStamp, 1, FailWith(DosCode::kGeneralFailure));
                   },
                   [](auto& files) { files.AddClone(kCopy, kData); }, 0, 0, true},
        // No stamp at all (a modification time ahead of the clock): a write after the pass
        // cannot be told from the stamps, so the clone is read, and compared with FAREA.DAT as
        // it is now, of which it is an exact copy.
        MadeBackup{"CloneOfADatabaseNeverStampedWrittenAfterThePass",
                   [](auto& files) {
                     for (int nth = 1; nth <= 3; ++nth) {
                       files.Inject(FsCall::kStamp, nth, FailWith(DosCode::kGeneralFailure));
                     }
                   },
                   [](auto& files) {
                     RewriteOneByte(files, kData, 5000);
                     files.AddClone(kCopy, kData);
                   },
                   0, 0, true},
        MadeBackup{"CopyWithOneByteDiffering",
                   {},
                   [](auto& files) {
                     std::vector<std::uint8_t> copy = files.Bytes(kData);
                     copy[4096] ^= 1;
                     files.AddFile(kCopy, copy);
                   },
                   57,
                   13,
                   true},
        MadeBackup{"ExactCopy",
                   {},
                   [](auto& files) { files.AddFile(kCopy, files.Bytes(kData)); },
                   0,
                   0,
                   true}),
    testing::CaseName());

TEST_F(Backup, CloneIsNotReadWithoutADigestEither) {
  files.AddClone(kCopy, kData);
  EXPECT_EQ(FailureOf([] { VerifyBackup(); }), 0);
  EXPECT_EQ(files.Calls(FsCall::kReadAt), 0);
  RewriteOneByte(files, kCopy, 0);
  int readsBefore = files.Calls(FsCall::kReadAt);
  EXPECT_EQ(FailureOf([] { VerifyBackup(); }), 57);
  EXPECT_GT(files.Calls(FsCall::kReadAt), readsBefore);
}

TEST_F(Backup, AmbiguousOrUnreadableBackupGivesItsNumber) {
  files.AddFile("C:\\MWORK\\FAREA.006", data);
  files.Inject(FsCall::kOpen, 1, FailWith(DosCode::kAccessDenied));
  EXPECT_EQ(FailureOf([] { VerifyBackup(); }), 75);
  files.Inject(FsCall::kReadAt, 1, RecordFault(DeviceFault::kReadFault));
  EXPECT_EQ(FailureOf([] { VerifyBackup(); }), 72);
  EXPECT_EQ(files.OpenHandles(), 0);
}

}  // namespace
}  // namespace cdonline
