/*
 * Checks the layer that opens, counts, reads, writes and closes the record file, once on a real
 * directory and once in memory where faults can be injected. Its functions work through shared
 * variables: DrivePrefix gives the path, AreaFileNumber the opening in use and AreaBuffer the one
 * record being moved. The usual order is to set the prefix, open, move records through the buffer,
 * and close. A failure ends the run by throwing, which FailureOf turns into its number, or 0 if
 * there was none.
 */
#include "areadb/area_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/support/case_name.h"

#include "areadb/area_record.h"
#include "areadb/failure_locations.h"
#include "areadb/interpreter_check.h"
#include "platform/files/host_dos_fs.h"
#include "tests/support/outcome.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_host.h"

namespace cdonline {
namespace {

using testing::FailureOf;
using testing::FileExists;
using testing::MakeDirectory;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// Fills each record with its own number so that a misplaced read or write shows: offset 8192 gives
// 1 + 8192 / 4096 = 3. The extra bytes count as the start of the next record, so Records(3, 100)
// ends in 100 bytes of 4.
std::vector<std::uint8_t> Records(size_t count, size_t extra = 0) {
  std::vector<std::uint8_t> bytes(count * kAreaRecordLength + extra);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(1 + i / 4096);
  return bytes;
}

// The file layer on the real file system, drive C: mapped to a scratch directory.
class RealFiles : public ::testing::Test {
 protected:
  // Set here and not earlier because the session, which begins with the member test, starts with
  // an empty prefix.
  void SetUp() override { DrivePrefix = "C:"; }
  std::string Work() const { return dir / "mwork"; }

  // The order of the members matters. Each one uses those above it, and they are destroyed from
  // the bottom up, so the session closes its files before the file system, the mapped path and the
  // directory go.
  ScratchDir dir;
  std::string root = dir.path();
  // Maps drive C: alone. Any other drive gets a null pointer, which the prefix cases below use to
  // provoke an unmapped drive.
  HostDosFileSystem fileSystem{[this](const char* name) -> const char* {
    return std::string(name) == "DOS_DRIVE_C" ? root.c_str() : nullptr;
  }};
  testing::TestHost test{fileSystem};
};

TEST_F(RealFiles, FindsMixedCaseNames) {
  MakeDirectory(dir / "mWork");
  WriteBytes(dir / "mWork/Farea.dat", Records(2));
  OpenAreaFile();
  EXPECT_EQ(CountAreas(), 2);
  ReadArea(2);
  EXPECT_EQ(AreaBuffer[0], 2);
  CloseAreaFile();
}

// Reading record 1 of the file just created finds no bytes and leaves the buffer all zero. The
// existing directory is found under its lower-case name, while the new file gets its name in upper
// case.
TEST_F(RealFiles, MissingFileIsCreatedEmptyWithAnUpperCaseName) {
  MakeDirectory(Work());
  OpenAndReadArea(1);
  EXPECT_EQ(CountAreas(), 0);
  EXPECT_EQ(AreaBuffer, AreaRecord{});
  CloseAreaFile();
  EXPECT_TRUE(FileExists(Work() + "/FAREA.DAT"));
  EXPECT_TRUE(ReadBytes(Work() + "/FAREA.DAT").empty());
}

TEST_F(RealFiles, MissingWorkDirectoryIs76AndCreatesNothing) {
  EXPECT_EQ(FailureOf([] { OpenAreaFile(); }), 76);
  EXPECT_FALSE(FileExists(Work()));
  // Looks for the upper-case spelling too, since a newly created name would be in upper case.
  EXPECT_FALSE(FileExists(dir / "MWORK"));
}

// Record 4 has 100 bytes in the file, so index 99 holds its 4 and index 100 onwards is zero, not
// what record 3 or an earlier read left. Record 9 lies wholly past the end and reads as zeros
// without a failure.
TEST_F(RealFiles, TrailingPartialRecordIsNotCountedAndReadsZeroFilled) {
  MakeDirectory(Work());
  WriteBytes(Work() + "/FAREA.DAT", Records(3, 100));
  OpenAreaFile();
  EXPECT_EQ(CountAreas(), 3);
  ReadArea(4);
  EXPECT_EQ(AreaBuffer[99], 4);
  EXPECT_EQ(AreaBuffer[100], 0);
  EXPECT_EQ(AreaBuffer[4095], 0);
  ReadArea(9);
  EXPECT_EQ(AreaBuffer, AreaRecord{});
}

TEST_F(RealFiles, WriteBeyondTheEndLengthensTheFile) {
  MakeDirectory(Work());
  WriteBytes(Work() + "/FAREA.DAT", Records(3));
  OpenAreaFile();
  AreaBuffer.fill(0x44);
  // Record 10 starts at 9 * 4096 = 36864 and ends at 40960, the new length of the file.
  WriteArea(10);
  CloseAreaFile();
  std::vector<std::uint8_t> bytes = ReadBytes(Work() + "/FAREA.DAT");
  ASSERT_EQ(bytes.size(), 40960U);
  EXPECT_EQ(bytes[9 * 4096], 0x44);
  EXPECT_EQ(bytes[3 * 4096 - 1], 3);
}

TEST_F(RealFiles, OperationsAfterCloseFailWith52) {
  MakeDirectory(Work());
  OpenAreaFile();
  CloseAreaFile();
  CloseAreaFile();  // a second close does nothing
  // After the close the number no longer stands for an open file, so counting, reading and writing
  // each fail with 52.
  EXPECT_EQ(FailureOf([] { CountAreas(); }), 52);
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 52);
  EXPECT_EQ(FailureOf([] { WriteArea(1); }), 52);
}

// Record 0 would start at offset -4096. Such numbers are passed over without a failure, and
// neither the buffer nor the file changes.
TEST_F(RealFiles, RecordNumbersBelowOneDoNothing) {
  MakeDirectory(Work());
  WriteBytes(Work() + "/FAREA.DAT", Records(1));
  OpenAreaFile();
  AreaBuffer.fill(0x99);
  ReadArea(0);
  ReadArea(-5);
  WriteArea(0);
  EXPECT_EQ(AreaBuffer[0], 0x99);
  EXPECT_EQ(ReadBytes(Work() + "/FAREA.DAT"), Records(1));
}

struct PrefixCase {
  const char* name;
  const char* prefix;
  int errorNumber;
};

class BadPrefix : public RealFiles, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(BadPrefix, FailsToOpen) {
  MakeDirectory(Work());
  // Replaces the prefix from SetUp after the work directory is made, so the failure comes from the
  // prefix and not from a missing directory on C:.
  DrivePrefix = GetParam().prefix;
  EXPECT_EQ(FailureOf([] { OpenAreaFile(); }), GetParam().errorNumber);
}

// 64 answers a character that cannot stand in a DOS name, 68 a drive without a mapping, and 76 a
// directory that does not exist.
INSTANTIATE_TEST_SUITE_P(Prefixes, BadPrefix,
                         ::testing::Values(PrefixCase{"QuestionMark", "C:?", 64},
                                           PrefixCase{"Asterisk", "C:\\*", 64},
                                           PrefixCase{"Pipe", "C:|x", 64},
                                           PrefixCase{"UnmappedDrive", "D:", 68},
                                           PrefixCase{"NoSuchDirectory", "C:\\nowhere", 76}),
                         testing::CaseName());

// The link lets the opening succeed, so the device is noticed when a record is to be moved. Both
// directions are refused, although /dev/null itself would accept a write.
TEST_F(RealFiles, CharacterDeviceOpensButFailsToReadAndWriteWith54) {
  MakeDirectory(Work());
  ASSERT_EQ(symlink("/dev/null", (Work() + "/FAREA.DAT").c_str()), 0);
  OpenAreaFile();
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 54);
  EXPECT_EQ(FailureOf([] { WriteArea(1); }), 54);
}

TEST_F(RealFiles, DirectoryInPlaceOfTheFileIsAccessDenied) {
  MakeDirectory(Work() + "/FAREA.DAT");
  EXPECT_EQ(FailureOf([] { OpenAreaFile(); }), 75);
}

// A read-only FAREA.DAT: by its mode for an ordinary user; for root, which ignores modes, on
// a file system mounted read-only.
class ReadOnlyFile : public RealFiles {
 protected:
  void SetUp() override {
    RealFiles::SetUp();
    MakeDirectory(Work());
    if (geteuid() != 0) {
      WriteBytes(Work() + "/FAREA.DAT", Records(2));
      chmod((Work() + "/FAREA.DAT").c_str(), 0444);
      return;
    }
    // The private mount can be made read-only without touching the rest of the file system. Where
    // it is not permitted, the test is skipped, since root could write to a file of any mode.
    if (mount("tmpfs", Work().c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "root cannot mount a tmpfs here, so no read-only file can be made";
    }
    // Set as soon as the mount exists, so that TearDown unmounts it even if the remount below
    // fails.
    mounted_ = true;
    // The file has to be written before the remount, while the mount still accepts writes.
    WriteBytes(Work() + "/FAREA.DAT", Records(2));
    ASSERT_EQ(mount("tmpfs", Work().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  }
  void TearDown() override {
    // Must come before umount, which fails as long as a file on the mount is open.
    test.session.reset();  // the run's end: no file left open on the mount
    if (mounted_) {
      EXPECT_EQ(umount(Work().c_str()), 0) << "a file still open on the mount";
    }
  }
  bool mounted_ = false;
};

// The opening falls back to read access and reports nothing, so reading works and the missing
// right shows at the first write.
TEST_F(ReadOnlyFile, OpensReadOnlyReadsAndFailsItsFirstWriteWith75) {
  OpenAreaFile();
  ReadArea(2);
  EXPECT_EQ(AreaBuffer[0], 2);
  EXPECT_EQ(FailureOf([] { WriteArea(1); }), 75);
}

// What a real file system cannot show on demand, in memory.
class MemoryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddDirectory("C:\\MWORK");
    files.AddFile("C:\\MWORK\\FAREA.DAT", Records(3));
    // In lower case on purpose, so that the tests also show the path being turned into upper case.
    DrivePrefix = "c:";
  }
  // Declared before files, which is a reference into it.
  testing::TestHost test;
  MemoryDosFileSystem& files = test.files;
};

TEST_F(MemoryFiles, PathIsUpperCased) { EXPECT_EQ(AreaFilePath(), "C:\\MWORK\\FAREA.DAT"); }

TEST_F(MemoryFiles, DeviceFaultTakesPrecedenceOverASuccessfulCall) {
  // RecordFault lets the call itself succeed and only notes a fault of the device. The fault must
  // still end the run, as the data cannot be relied on.
  files.Inject(FsCall::kReadAt, 1, RecordFault(DeviceFault::kDriveNotReady));
  OpenAreaFile();
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 71);
  files.Inject(FsCall::kWriteAt, 1, RecordFault(DeviceFault::kWriteProtected));
  EXPECT_EQ(FailureOf([] { WriteArea(1); }), 70);
}

// A drive that is not ready would refuse the other kinds of access too, so one attempt is made
// instead of the usual three.
TEST_F(MemoryFiles, DriveNotReadyAtOpenFailsAtOnceWithoutFallbacks) {
  files.Inject(FsCall::kOpen, 1,
               FailWith(DosStatus{DosCode::kGeneralFailure, DeviceFault::kDriveNotReady}));
  EXPECT_EQ(FailureOf([] { OpenAreaFile(); }), 71);
  EXPECT_EQ(files.Calls(FsCall::kOpen), 1);
}

TEST_F(MemoryFiles, ShortWriteIsDiskFull) {
  // One byte short of the 4096 is already a failure, although the write call itself returns no
  // error.
  files.Inject(FsCall::kWriteAt, 1, ShortWrite(4095));
  OpenAreaFile();
  EXPECT_EQ(FailureOf([] { WriteArea(2); }), 61);
}

struct OpenFailure {
  DosCode dosCode;
  int errorNumber;
};

class OpenFailsEveryWay : public MemoryFiles, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailsEveryWay, GivesTheNumberOfTheLastAttempt) {
  // The attempts are read-write, write-only and read-only, in that order. Each is refused here, so
  // that no fallback can hide the code.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    files.Inject(FsCall::kOpen, attempt, FailWith(GetParam().dosCode));
  }
  EXPECT_EQ(FailureOf([] { OpenAreaFile(); }), GetParam().errorNumber);
  EXPECT_EQ(files.Calls(FsCall::kOpen), 3);
}

INSTANTIATE_TEST_SUITE_P(Codes, OpenFailsEveryWay,
                         ::testing::Values(OpenFailure{DosCode::kTooManyOpenFiles, 67},
                                           OpenFailure{DosCode::kAccessDenied, 75},
                                           OpenFailure{DosCode::kSharingViolation, 70},
                                           OpenFailure{DosCode::kPathNotFound, 76}));

TEST_F(MemoryFiles, WriteOnlyFallbackFailsToRead) {
  // Refusing just the first attempt, the read-write one, makes the second succeed with write
  // access. Reading then fails with 75, while the write below goes through.
  files.Inject(FsCall::kOpen, 1, FailWith(DosCode::kAccessDenied));
  OpenAreaFile();
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 75);
  WriteArea(1);
}

TEST_F(MemoryFiles, FileNumbersAreTheLowestFree) {
  OpenAreaFile();
  EXPECT_EQ(AreaFileNumber, 1);
  OpenAreaFile();  // a second opening without a close
  EXPECT_EQ(AreaFileNumber, 2);
  CloseAreaFile();
  EXPECT_EQ(AreaFileNumber, 2) << "closing leaves the number";
  OpenAreaFile();
  EXPECT_EQ(AreaFileNumber, 2);
  // The functions act on the number this variable holds, so setting it to 1 selects the older
  // opening, which has been open all along. Closing that one frees number 1, and the next opening
  // takes it although 2 is still in use.
  AreaFileNumber = 1;
  CloseAreaFile();
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 52) << "number 1 is closed";
  OpenAreaFile();
  EXPECT_EQ(AreaFileNumber, 1) << "the lowest free number again";
  EXPECT_EQ(files.OpenHandles(), 2);
  test.session.reset();
  EXPECT_EQ(files.OpenHandles(), 0) << "the end of the session closes every file";
}

TEST_F(MemoryFiles, OpenAndReadAreaZeroDoesNotOpen) {
  // A number that no opening here would give, so that a change by the call would show.
  AreaFileNumber = 7;
  OpenAndReadArea(0);
  EXPECT_EQ(AreaFileNumber, 7);
  EXPECT_EQ(files.Calls(FsCall::kOpen), 0);
}

// A fault met while a written file is being stored, with the error number and the location it must
// lead to. The locations tell the flush, 65536 + 16, from the close, 65536 + 17.
struct StoreFailure {
  const char* name;
  FsCall call;
  FsInjection injection;
  int errorNumber;
  ErrorLocation location;
};

class StoreFails : public MemoryFiles, public ::testing::WithParamInterface<StoreFailure> {};

// The data may be lost at the flush or at the close, so both must report. The handle is given up
// all the same, and closing again does nothing, as the 0 from FailureOf shows.
TEST_P(StoreFails, AtTheCloseOfAWrittenFileEndsTheRunAndClosesIt) {
  files.Inject(GetParam().call, 1, GetParam().injection);
  OpenAreaFile();
  WriteArea(1);
  RunEnded end = testing::OutcomeOf([] { CloseAreaFile(); });
  EXPECT_EQ(NumberOf(end.errorNumber), GetParam().errorNumber);
  EXPECT_EQ(end.location, GetParam().location);
  EXPECT_EQ(files.OpenHandles(), 0);
  EXPECT_EQ(FailureOf([] { CloseAreaFile(); }), 0) << "the file is closed once only";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StoreFails,
    ::testing::Values(StoreFailure{"FlushFindsTheDiskFull", FsCall::kFlush,
                                   FailWith(DosCode::kDiskFull), 61, 65536 + 16},
                      StoreFailure{
                          "FlushMeetsAWriteFault", FsCall::kFlush,
                          FailWith(DosStatus{DosCode::kGeneralFailure, DeviceFault::kWriteFault}),
                          72, 65536 + 16},
                      StoreFailure{"CloseFindsTheDiskFull", FsCall::kClose,
                                   FailWith(DosCode::kDiskFull), 61, 65536 + 17},
                      StoreFailure{"CloseFails", FsCall::kClose, FailWith(DosCode::kGeneralFailure),
                                   57, 65536 + 17}),
    testing::CaseName());

// A file that was just read has nothing to store, so its close skips the flush; one write is
// enough to require it.
TEST_F(MemoryFiles, OnlyAWrittenFileIsFlushed) {
  OpenAreaFile();
  ReadArea(1);
  CloseAreaFile();
  EXPECT_EQ(files.Calls(FsCall::kFlush), 0);
  OpenAreaFile();
  WriteArea(2);
  CloseAreaFile();
  EXPECT_EQ(files.Calls(FsCall::kFlush), 1);
}

TEST_F(MemoryFiles, RunLockIsTakenByTheFirstOpeningAndHeldUntilTheEndOfTheRun) {
  // Plays another run: it opens the file, takes the lock and closes its handle. The lock outlives
  // the handle, so the opening below is refused with 70 and must close the file it had opened.
  OpenResult other = files.Open("C:\\MWORK\\FAREA.DAT", FileAccess::kReadWrite);
  LockResult held = files.LockFile(other.handle);  // another run holds it
  files.Close(other.handle);
  RunEnded end = testing::OutcomeOf([] { OpenAreaFile(); });
  EXPECT_EQ(NumberOf(end.errorNumber), 70);
  EXPECT_EQ(end.location, 65536U + 15);
  EXPECT_EQ(files.OpenHandles(), 0);
  files.ReleaseLock(held.lock);
  // The failed session is replaced by a new one, which starts with an empty prefix; that is why
  // the prefix is set again.
  test.StartNewSession();
  DrivePrefix = "C:";
  OpenAreaFile();
  CloseAreaFile();
  OpenAreaFile();
  CloseAreaFile();
  EXPECT_EQ(files.HeldLocks(), 1) << "one lock, kept while the file is closed between passes";
  test.session.reset();
  EXPECT_EQ(files.HeldLocks(), 0) << "the end of the session lets the lock go";
}

// The run remembers which file it opened first. When the name leads to another file at the next
// opening, it ends before a record is read, since the two passes would otherwise work on different
// files.
TEST_F(MemoryFiles, AnotherFileUnderTheNameEndsTheRunAtTheNextOpening) {
  OpenAreaFile();
  CloseAreaFile();
  files.ReplaceFile("C:\\MWORK\\FAREA.DAT", Records(2));
  RunEnded end = testing::OutcomeOf([] { OpenAreaFile(); });
  EXPECT_EQ(NumberOf(end.errorNumber), 70);
  EXPECT_EQ(end.location, 65536U + 19);
  EXPECT_FALSE(end.detail.empty());
  EXPECT_EQ(files.OpenHandles(), 0);
  EXPECT_EQ(files.Calls(FsCall::kReadAt), 0);
}

// Renamed over while the file is open for the update: the writes go to the file that had the
// name, which the check after the flush finds out.
TEST_F(MemoryFiles, AnotherFileUnderTheNameAfterTheWritesEndsTheRunAtTheClose) {
  OpenAreaFile();
  WriteArea(1);
  files.ReplaceFile("C:\\MWORK\\FAREA.DAT", Records(2));
  RunEnded end = testing::OutcomeOf([] { CloseAreaFile(); });
  EXPECT_EQ(NumberOf(end.errorNumber), 70);
  EXPECT_EQ(end.location, 65536U + 20);
  EXPECT_NE(end.detail.find("during the update"), std::string::npos) << end.detail;
  EXPECT_EQ(files.Calls(FsCall::kFlush), 1) << "checked after the flush";
  // The new file still holds its own records: the write went to the file that was open, not to the
  // one now under the name.
  EXPECT_EQ(files.Bytes("C:\\MWORK\\FAREA.DAT"), Records(2));
  EXPECT_EQ(files.OpenHandles(), 0);
}

TEST_F(MemoryFiles, OwnerCheckThatRefusesEndsWithAccessDeniedAndItsReason) {
  test.identity.Inject(IdentityCall::kWorkAsOwner, 1, {DosCode::kAccessDenied});
  RunEnded end = testing::OutcomeOf([] { WorkAsAreaDirectoryOwner(); });
  EXPECT_EQ(NumberOf(end.errorNumber), 75);
  EXPECT_EQ(end.location, 65536U + 18);
  EXPECT_EQ(end.detail, "refused");
  // The owner check comes before the first opening, so a refusal leaves the database untouched.
  // The reason given by the identity travels in the detail.
  EXPECT_EQ(files.Calls(FsCall::kOpen), 0);
}

// The superuser's interpreter is checked by the run's identity, as the environment names it.
TEST_F(MemoryFiles, InterpreterCheckThatRefusesEndsWithAccessDeniedAndItsReason) {
  test.identity.Inject(IdentityCall::kCheckProgram, 1, {DosCode::kAccessDenied});
  RunEnded end = testing::OutcomeOf([] { RequireTrustedInterpreter(); });
  EXPECT_EQ(NumberOf(end.errorNumber), 75);
  EXPECT_EQ(end.location, locations::kInterpreterUnsafe);
  EXPECT_EQ(end.detail, "refused");
  EXPECT_EQ(test.identity.Calls(IdentityCall::kCheckProgram), 1);
  // Checking the interpreter must not also switch to the owner of the directory.
  EXPECT_EQ(test.identity.Calls(IdentityCall::kWorkAsOwner), 0);
}

TEST_F(MemoryFiles, CharacterDeviceFailsWith54) {
  files.AddCharacterDevice("C:\\MWORK\\FAREA.DAT");
  OpenAreaFile();
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 54);
}

// Nothing is open here, so the count fails with 52. Dividing the location by 65536 gives the unit,
// 1, and the remainder is the place within it, which must not be 0.
TEST_F(MemoryFiles, FailuresCarryADatabaseUnitLocation) {
  RunEnded end = testing::OutcomeOf([] { CountAreas(); });
  EXPECT_EQ(NumberOf(end.errorNumber), 52);
  EXPECT_EQ(end.location / 65536, 1U);
  EXPECT_NE(end.location % 65536, 0U);
}

// The one-record forms. Each row starts with the file either open (under number 1) or closed.
struct OnceCase {
  const char* name;
  // The function under test, kept as a pointer so that OneRecord can also compare it to learn
  // which operation runs.
  void (*operation)(std::int16_t);
  std::int16_t recordNumber;
  bool openBefore;
};

class OnceOperation : public MemoryFiles, public ::testing::WithParamInterface<OnceCase> {
 protected:
  // The base comes first because it supplies the file and the prefix that the opening needs. The
  // buffer is filled last with 0x61, a value no record holds, so that a read or a write can be
  // recognized.
  void SetUp() override {
    MemoryFiles::SetUp();
    if (GetParam().openBefore) OpenAreaFile();
    AreaBuffer.fill(0x61);
  }
  // Copies record n, counted from 1, out of the file: n = 2 takes offsets 4096 to 8191.
  std::vector<std::uint8_t> Record(size_t n) const {
    const std::vector<std::uint8_t>& bytes = files.Bytes("C:\\MWORK\\FAREA.DAT");
    auto start = bytes.begin() + static_cast<ptrdiff_t>((n - 1) * kAreaRecordLength);
    return {start, start + static_cast<ptrdiff_t>(kAreaRecordLength)};
  }
};

class BelowOne : public OnceOperation {};

TEST_P(BelowOne, DoesNothing) {
  std::int16_t numberBefore = AreaFileNumber;
  int handlesBefore = files.OpenHandles();
  GetParam().operation(GetParam().recordNumber);
  // The one opening expected with openBefore is that of SetUp; the operation adds none.
  EXPECT_EQ(files.Calls(FsCall::kOpen), GetParam().openBefore ? 1 : 0);
  EXPECT_EQ(files.OpenHandles(), handlesBefore) << "an open file stays open";
  EXPECT_EQ(AreaFileNumber, numberBefore);
  EXPECT_EQ(files.Bytes("C:\\MWORK\\FAREA.DAT"), Records(3));
  EXPECT_EQ(std::vector<std::uint8_t>(AreaBuffer.begin(), AreaBuffer.end()),
            std::vector<std::uint8_t>(kAreaRecordLength, 0x61));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, BelowOne,
    ::testing::Values(OnceCase{"WriteAreaAndCloseZero", WriteAreaAndClose, 0, true},
                      OnceCase{"WriteAreaAndCloseNegative", WriteAreaAndClose, -3, true},
                      OnceCase{"ReadAreaOnceZero", ReadAreaOnce, 0, false},
                      OnceCase{"ReadAreaOnceNegative", ReadAreaOnce, -1, true},
                      OnceCase{"WriteAreaOnceZero", WriteAreaOnce, 0, false}),
    testing::CaseName());

class OneRecord : public OnceOperation {};

TEST_P(OneRecord, MovesTheRecordAndClosesItsOpening) {
  GetParam().operation(GetParam().recordNumber);
  bool reads = GetParam().operation == ReadAreaOnce;
  // A read leaves record 2 with its own value 2 and brings it into the buffer; a write puts the
  // 0x61 of the buffer into the file.
  std::vector<std::uint8_t> expected(kAreaRecordLength, reads ? 2 : 0x61);
  EXPECT_EQ(Record(2), expected) << "record 2 as the file holds it";
  if (reads) {
    EXPECT_EQ(std::vector<std::uint8_t>(AreaBuffer.begin(), AreaBuffer.end()), expected);
  }
  EXPECT_EQ(Record(1), std::vector<std::uint8_t>(kAreaRecordLength, 1)) << "no other record";
  bool opens = GetParam().operation != WriteAreaAndClose;
  // ReadAreaOnce with the file already open takes number 2, closes it and leaves 2 in the
  // variable, so one handle remains. WriteAreaAndClose works on opening 1 itself and closes it, so
  // none remains.
  EXPECT_EQ(AreaFileNumber, GetParam().openBefore && opens ? 2 : 1);
  EXPECT_EQ(files.OpenHandles(), GetParam().openBefore && opens ? 1 : 0)
      << "an earlier opening stays open under its own number";
  // These fail even where the earlier opening is still there, because the variable names the
  // number just closed.
  EXPECT_EQ(FailureOf([] { ReadArea(1); }), 52);
  EXPECT_EQ(FailureOf([] { WriteArea(1); }), 52);
  EXPECT_EQ(FailureOf([] { CountAreas(); }), 52);
}

INSTANTIATE_TEST_SUITE_P(Operations, OneRecord,
                         ::testing::Values(OnceCase{"ReadAreaOnce", ReadAreaOnce, 2, false},
                                           OnceCase{"ReadAreaOnceWhileOpen", ReadAreaOnce, 2, true},
                                           OnceCase{"WriteAreaOnce", WriteAreaOnce, 2, false},
                                           OnceCase{"WriteAreaAndClose", WriteAreaAndClose, 2,
                                                    true}),
                         testing::CaseName());

}  // namespace
}  // namespace cdonline
