// The real programs on real files meeting real faults: a full disk, failing reads and writes,
// a kill at any moment, and another program writing the shared file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// Disc 7 at every record whose number is a multiple of `spacing`, the rest on disc 3.
std::vector<std::uint8_t> SpreadDatabase(size_t records, size_t spacing) {
  std::vector<AreaRecord> areas;
  for (size_t n = 1; n <= records; ++n) {
    areas.push_back(OfflineCdArea(n % spacing == 0 ? 7 : 3, "area " + std::to_string(n)));
  }
  return Database(areas);
}

bool OfDiscSeven(const AreaRecord& record) {
  return record[kOfflineCdNumber.offset] == 7 && record[kOfflineCdNumber.offset + 1] == 0;
}

class Faults : public ::testing::Test {
 protected:
  std::string Work() const { return dir / "MWORK"; }
  std::string DataFile() const { return Work() + "/FAREA.DAT"; }
  std::string BackupFile() const { return Work() + "/FAREA.006"; }
  std::map<std::string, std::string> Environment(const std::string& fault = "") const {
    std::map<std::string, std::string> environment = JobEnvironment(dir.path());
    return fault.empty() ? environment : WithFaults(environment, fault, "cdonline");
  }
  PlainRun Run(const std::string& fault = "") {
    return RunPlain({CdonlineProgram(), "C:", "7"}, Environment(fault), "y");
  }
  void TearDown() override {
    if (mounted) umount(Work().c_str());
  }
  ScratchDir dir;
  bool mounted = false;
};

TEST_F(Faults, DiskFullDuringTheUpdateKeepsEarlierRecordsAndTheBackup) {
  MakeDirectory(Work());
  std::vector<std::uint8_t> before = SpreadDatabase(20, 4);  // disc 7 at 4, 8, 12, 16, 20
  WriteBytes(DataFile(), before);
  PlainRun run = Run("pwrite:3:28");  // the write of record 12 finds the disk full
  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_TRUE(run.output.ends_with("Processing File Area # 12\n\nError 61 at pgm-ctr: 65548\n"))
      << run.output;
  std::vector<std::uint8_t> after = ReadBytes(DataFile());
  for (size_t n = 1; n <= 20; ++n) {
    AreaRecord old = RecordOf(before, n);
    AreaRecord expected = OfDiscSeven(old) && n < 12 ? PutOnline(old) : old;
    EXPECT_EQ(RecordOf(after, n), expected) << "record " << n;
  }
  EXPECT_EQ(ReadBytes(BackupFile()), before);
}

TEST_F(Faults, RealFullDiskStopsTheRunBeforeAnyRecordChangesAndLeavesNoPartOfTheCopy) {
  MakeDirectory(Work());
  if (geteuid() != 0 || mount("tmpfs", Work().c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
    GTEST_SKIP() << "a small file system can be mounted only by root";
  }
  mounted = true;
  std::vector<std::uint8_t> before = SpreadDatabase(40, 4);  // 160 KiB: no room for a copy
  WriteBytes(DataFile(), before);
  PlainRun run = Run();
  EXPECT_NE(run.output.find("Insufficient disk space"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Error 53 at pgm-ctr: 12\n"), std::string::npos) << run.output;
  // The line names the lack of space in the interpreter's own words, as the log line does.
  EXPECT_NE(run.errors.find("; no record was changed; the interpreter exited with status 1; its "
                            "last lines were \"Insufficient disk space\" and \"0 file(s) "
                            "copied.\"\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_FALSE(FileExists(BackupFile()));
  EXPECT_EQ(ReadBytes(DataFile()), before);
  std::vector<std::string> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(Work())) {
    leftovers.push_back(entry.path().filename());
  }
  EXPECT_EQ(leftovers, std::vector<std::string>{"FAREA.DAT"});
}

// The file-size limit (ulimit -f) binds cdonline and doscmd alike: doscmd's copy stops at it
// and says so in its own words, which the failure line quotes; no part of the copy is left.
TEST_F(Faults, FileSizeLimitOnTheCopyIsNamedAndLeavesNoPartOfIt) {
  MakeDirectory(Work());
  std::vector<std::uint8_t> before = SpreadDatabase(40, 4);  // 160 KiB
  WriteBytes(DataFile(), before);
  PlainRun run = RunPlain(
      {"/bin/bash", "-c", "ulimit -S -f 64; exec \"$0\" \"$@\"", CdonlineProgram(), "C:", "7"},
      Environment(), "y");
  const std::string complaint =
      "File too large - C:\\mwork\\farea.006: the copy would pass the file-size limit (ulimit -f)";
  EXPECT_NE(run.output.find(complaint + "\n        0 file(s) copied.\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_NE(run.errors.find("the interpreter exited with status 1; its last lines were \"" +
                            complaint + "\" and \"0 file(s) copied.\""),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(FileExists(BackupFile()));
  EXPECT_EQ(ReadBytes(DataFile()), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Work()), {}), 1);
}

// Another program of the host holds a lock on record 1 (its first 4096 bytes), as programs
// that share FAREA.DAT lock a record they change: the run's own lock lies past every record.
TEST_F(Faults, AnotherProgramsLockOnRecordOneDoesNotStopTheRun) {
  MakeDirectory(Work());
  std::vector<std::uint8_t> before = SpreadDatabase(8, 4);
  WriteBytes(DataFile(), before);
  int fd = open(DataFile().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  record.l_start = 0;
  record.l_len = 4096;
  ASSERT_EQ(fcntl(fd, F_SETLK, &record), 0);
  PlainRun run = Run();
  close(fd);  // the lock goes with it
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(DataFile()), DiscSevenOnline(before));
}

struct DeviceFault {
  const char* name;
  const char* fault;
  int errorNumber;
  // The update pass's record that meets the fault; 0 before the update, 7 after it.
  size_t failingRecord;
  int location = -1;  // in the report; -1: not looked at
  // A file-size limit (ulimit -f, in KiB) on cdonline in place of a fault; 0 for none.
  int fileSizeLimitKiB = 0;
};

class FailingDevice : public Faults, public ::testing::WithParamInterface<DeviceFault> {};

TEST_P(FailingDevice, EndsWithItsNumberWithoutAPromptAndWritesNothingElse) {
  MakeDirectory(Work());
  std::vector<std::uint8_t> before = SpreadDatabase(6, 2);
  WriteBytes(DataFile(), before);
  PlainRun run;
  if (GetParam().fileSizeLimitKiB == 0) {
    run = Run(GetParam().fault);
  } else {
    // The limit binds cdonline from its start; the interpreter lifts it (up to the hard limit)
    // so that its copy is whole and the update is reached.
    std::string interpreter = dir / "interpreter";
    std::string text = "#!/bin/sh\nulimit -S -f unlimited\nexec " + DoscmdProgram() + " \"$@\"\n";
    WriteBytes(interpreter, {text.begin(), text.end()});
    chmod(interpreter.c_str(), 0755);
    std::map<std::string, std::string> environment = Environment();
    environment["COMSPEC"] = interpreter;
    run = RunPlain(
        {"/bin/bash", "-c",
         "ulimit -S -f " + std::to_string(GetParam().fileSizeLimitKiB) + "; exec \"$0\" \"$@\"",
         CdonlineProgram(), "C:", "7"},
        environment, "y");
  }
  EXPECT_EQ(run.exitStatus, GetParam().errorNumber);
  std::string report = "Error " + std::to_string(GetParam().errorNumber) + " at pgm-ctr: ";
  size_t last = run.output.rfind('\n', run.output.size() - 2);
  EXPECT_EQ(run.output.substr(last + 1, report.size()), report) << run.output;
  if (GetParam().location >= 0) {
    EXPECT_EQ(run.output.substr(last + 1), report + std::to_string(GetParam().location) + "\n");
  }
  // Records of the disc before the failing one are updated; it and all after are not.
  std::vector<std::uint8_t> after = ReadBytes(DataFile());
  for (size_t n = 1; n <= 6; ++n) {
    AreaRecord old = RecordOf(before, n);
    bool updated = OfDiscSeven(old) && n < GetParam().failingRecord;
    EXPECT_EQ(RecordOf(after, n), updated ? PutOnline(old) : old) << "record " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingDevice,
    // Six records, disc 7 at 2, 4 and 6. Reads: 1 to open, 2..7 and 8..13 for the checks,
    // 14 and 15 to compare the backup with the database, 16..21 for the update; writes:
    // records 2, 4, 6. The one flush comes after the update's last write; FAREA.DAT is closed
    // after the count (1), after each check (2, 3), after the comparison (4, a descriptor
    // only read, whose close can lose nothing) and after the update (5).
    ::testing::Values(DeviceFault{"ReadErrorInTheFirstPass", "pread:3:5", 72, 0},
                      DeviceFault{"ReadErrorInTheUpdate", "pread:18:5", 72, 3},
                      DeviceFault{"WriteError", "pwrite:2:5", 72, 4},
                      DeviceFault{"DriveNotReadyAtTheFirstRead", "pread:1:123", 71, 0},
                      DeviceFault{"DriveNotReadyAtAWrite", "pwrite:2:123", 71, 4},
                      DeviceFault{"FlushErrorAfterTheUpdate", "fdatasync:1:5", 72, 7, 65552},
                      DeviceFault{"FlushFindsTheDiskFull", "fdatasync:1:28", 61, 7, 65552},
                      DeviceFault{"CloseErrorAfterTheUpdate", "close@FAREA.DAT:5:5", 72, 7, 65553},
                      DeviceFault{"CloseErrorAfterTheFirstPass", "close@FAREA.DAT:2:5", 72, 0,
                                  65553},
                      // The limit falls in record 4: it is not begun, not left half written.
                      DeviceFault{.name = "WritePastTheFileSizeLimit",
                                  .fault = "",
                                  .errorNumber = 61,
                                  .failingRecord = 4,
                                  .location = 65548,
                                  .fileSizeLimitKiB = 14},
                      // Record 4 ends at 16 KiB: one KiB more than the limit is refused, and
                      // a write that ends exactly at it is made; record 6 is the next past it.
                      DeviceFault{.name = "WriteEndingPastTheFileSizeLimitByOneKiB",
                                  .fault = "",
                                  .errorNumber = 61,
                                  .failingRecord = 4,
                                  .location = 65548,
                                  .fileSizeLimitKiB = 15},
                      DeviceFault{.name = "WriteEndingExactlyAtTheFileSizeLimit",
                                  .fault = "",
                                  .errorNumber = 61,
                                  .failingRecord = 6,
                                  .location = 65548,
                                  .fileSizeLimitKiB = 16}),
    [](const auto& param) { return std::string(param.param.name); });

struct KillCase {
  const char* name;
  const char* fault;
  size_t writesDone;  // update writes done before the kill
};

class KilledMidRun : public Faults, public ::testing::WithParamInterface<KillCase> {};

// 4000 records, disc 7 at every even one: 2000 writes in the update pass. The recovery the
// manual and the guide give, the same command again with --yes and no input, puts the rest of
// the disc online (where the kill left none of it offline, it ends 1: the disc is not there).
TEST_P(KilledMidRun, LeavesEveryRecordWholeAndTheBackupWhole) {
  MakeDirectory(Work());
  const std::vector<std::uint8_t> before = SpreadDatabase(4000, 2);
  WriteBytes(DataFile(), before);
  WriteBytes(BackupFile(), std::vector<std::uint8_t>(4096, 0x42));
  std::map<std::string, std::string> environment = Environment(GetParam().fault);
  PlainRun run = RunPlain({CdonlineProgram(), "C:", "7"}, environment, "y");
  EXPECT_EQ(run.exitStatus, 128 + SIGKILL);
  std::vector<std::uint8_t> after = ReadBytes(DataFile());
  ASSERT_EQ(after.size(), before.size());
  for (size_t n = 1; n <= 4000; ++n) {
    AreaRecord old = RecordOf(before, n);
    bool updated = OfDiscSeven(old) && n / 2 <= GetParam().writesDone;
    ASSERT_EQ(RecordOf(after, n), updated ? PutOnline(old) : old) << "record " << n;
  }
  EXPECT_EQ(ReadBytes(BackupFile()), before) << "the backup is the whole old database";
  PlainRun again = RunPlain({CdonlineProgram(), "C:", "7", "--yes"}, Environment(), "");
  EXPECT_EQ(again.exitStatus, GetParam().writesDone == 2000 ? 1 : 0) << again.errors;
  EXPECT_EQ(ReadBytes(DataFile()), DiscSevenOnline(before));
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledMidRun,
    // Reads: 1 to open, 4000 + 4000 for the checks, 1000 of the backup (16 KiB each, by up to
    // four threads) to compare its digests with those the existence check took, then the
    // update's; the first update read is the 9002nd.
    ::testing::Values(KillCase{"AtTheFirstReadOfTheUpdate", "pread:9002:kill", 0},
                      KillCase{"AfterTheFirstWrite", "pwrite:1:kill", 1},
                      KillCase{"AfterTheMiddleWrite", "pwrite:1000:kill", 1000},
                      KillCase{"AfterTheLastWrite", "pwrite:2000:kill", 2000}),
    [](const auto& param) { return std::string(param.param.name); });

// The copy of 4000 records (16 MiB) is read back by several threads at once, a part of 1 MiB
// each at a time: one byte changed anywhere in it, or one read of it that fails, whichever
// thread meets it, stops the run before any record changes.
struct SpoiledCopy {
  const char* name;
  long changedByte;   // where the interpreter changes the copy after copying; -1: nowhere
  const char* fault;  // for cdonline, as CDONLINE_FAULT takes it
  int exitStatus;
  const char* lastLine;
};

class CheckOfALargeCopy : public Faults, public ::testing::WithParamInterface<SpoiledCopy> {};

TEST_P(CheckOfALargeCopy, FindsWhatIsWrongInAnyPart) {
  MakeDirectory(Work());
  const std::vector<std::uint8_t> before = SpreadDatabase(4000, 2);
  WriteBytes(DataFile(), before);
  std::string interpreter = "cp \"$DOS_DRIVE_C/MWORK/FAREA.DAT\" \"$DOS_DRIVE_C/MWORK/FAREA.006\"";
  if (GetParam().changedByte >= 0) {
    interpreter += " && printf X | dd of=\"$DOS_DRIVE_C/MWORK/FAREA.006\" bs=1 seek=" +
                   std::to_string(GetParam().changedByte) + " conv=notrunc status=none";
  }
  WriteScript(dir / "interpreter", interpreter);
  std::map<std::string, std::string> environment = Environment(GetParam().fault);
  environment["COMSPEC"] = "C:\\interpreter";
  PlainRun run = RunPlain({CdonlineProgram(), "C:", "7"}, environment, "y");
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.output << run.errors;
  EXPECT_TRUE(run.output.ends_with(std::string("\n") + GetParam().lastLine + "\n")) << run.output;
  EXPECT_EQ(ReadBytes(DataFile()), GetParam().exitStatus == 0 ? DiscSevenOnline(before) : before);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CheckOfALargeCopy,
    ::testing::Values(SpoiledCopy{"Whole", -1, "", 0, "Processing File Area # 4000"},
                      SpoiledCopy{"FirstByteChanged", 0, "", 57, "Error 57 at pgm-ctr: 13"},
                      SpoiledCopy{"ByteChangedInTheNinthPart", 8 * 1048576 + 4097, "", 57,
                                  "Error 57 at pgm-ctr: 13"},
                      SpoiledCopy{"LastByteChanged", 4000 * 4096 - 1, "", 57,
                                  "Error 57 at pgm-ctr: 13"},
                      // Of the 1000 reads of the copy, the 600th: in a part past the first few.
                      SpoiledCopy{"AReadOfTheCopyFails", -1, "pread@FAREA.006:600:5", 72,
                                  "Error 72 at pgm-ctr: 12"}),
    [](const auto& param) { return std::string(param.param.name); });

// The parent of process `pid`, or -1.
pid_t ParentOf(pid_t pid) {
  std::string text = ProcessStatText(pid);
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// doscmd, started by cdonline through COMSPEC, is held at the flush of its copy: cdonline
// (which has the fault library too, with no fault of its own) waits for it and changes
// nothing meanwhile.
TEST_F(Faults, TheRunWaitsForTheInterpreterAndChangesNothingWhileItCopies) {
  MakeDirectory(Work());
  const std::vector<std::uint8_t> before = SpreadDatabase(20, 4);
  WriteBytes(DataFile(), before);
  Hold copy("fsync:1:hold", "doscmd");
  Started run = StartProgram({CdonlineProgram(), "C:", "7"}, copy.Environment(Environment()));
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(copy.WaitUntilHeld());
  EXPECT_EQ(ParentOf(copy.HeldPid()), run.pid) << "not the interpreter that cdonline started";
  int status = 0;
  EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0) << "cdonline went on without the copy";
  EXPECT_FALSE(FileExists(BackupFile()));
  EXPECT_EQ(ReadBytes(DataFile()), before);
  copy.Release();
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(DataFile()), DiscSevenOnline(before));
  EXPECT_EQ(ReadBytes(BackupFile()), before);
}

// Another program writes a record of another disc into FAREA.DAT while doscmd copies (held at
// the copy's flush, the bytes copied already): FAREA.006 lacks that write, so undoing from it
// would lose it. The check compares the copy with FAREA.DAT as it is at the check.
TEST_F(Faults, AWriteWhileTheInterpreterCopiesIsNotInTheBackupSoNothingChanges) {
  MakeDirectory(Work());
  const std::vector<std::uint8_t> before = SpreadDatabase(20, 4);
  WriteBytes(DataFile(), before);
  Hold copy("fsync:1:hold", "doscmd");
  ScratchDir transcript;
  int output = open((transcript / "screen").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(output, 0);
  Started run = StartProgram({CdonlineProgram(), "C:", "7"}, copy.Environment(Environment()),
                             Input::kNone, output);
  close(output);
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(copy.WaitUntilHeld());
  const AreaRecord renamed = OfflineCdArea(3, "renamed by another program");
  int fd = open(DataFile().c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, renamed.data(), renamed.size(), 0), 4096);
  close(fd);
  copy.Release();
  int status = 0;
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 57) << status;
  std::vector<std::uint8_t> shown = ReadBytes(transcript / "screen");
  std::string screen(shown.begin(), shown.end());
  EXPECT_TRUE(screen.ends_with("\nError 57 at pgm-ctr: 13\n")) << screen;
  std::vector<std::uint8_t> expected = before;
  std::copy(renamed.begin(), renamed.end(), expected.begin());
  EXPECT_EQ(ReadBytes(DataFile()), expected) << "the other program's write is kept, no other";
  EXPECT_EQ(ReadBytes(BackupFile()), before);
}

// The name FAREA.DAT stops naming the run's file while the update is held at its first write;
// the writes go on into the file that had the name, so the run must not end as a put-online,
// however the name was taken from it.
struct NameTaken {
  const char* name;
  // Done in the drive's directory `drive` while the update is held.
  std::function<void(const std::string& drive)> take;
  std::string movedTo;  // where the run's file is afterwards, under the drive; "" if replaced
};

class NameTakenDuringTheUpdate : public Faults, public ::testing::WithParamInterface<NameTaken> {};

TEST_P(NameTakenDuringTheUpdate, IsReportedWithWhereTheRecordsWent) {
  MakeDirectory(Work());
  const std::vector<std::uint8_t> before = SpreadDatabase(20, 4);
  WriteBytes(DataFile(), before);
  Hold update("pwrite:1:hold", "cdonline");
  ScratchDir captured;
  int output = open((captured / "screen").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int errors = open((captured / "errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(output, 0);
  ASSERT_GE(errors, 0);
  Started run = StartProgram({CdonlineProgram(), "C:", "7"}, update.Environment(Environment()),
                             Input::kNone, output, errors);
  close(output);
  close(errors);
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(update.WaitUntilHeld());
  GetParam().take(dir.path());
  update.Release();
  int status = 0;
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 70) << status;
  std::vector<std::uint8_t> shown = ReadBytes(captured / "screen");
  std::string screen(shown.begin(), shown.end());
  EXPECT_TRUE(screen.ends_with("\nError 70 at pgm-ctr: 65556\n")) << screen;
  std::vector<std::uint8_t> said = ReadBytes(captured / "errors");
  std::string line(said.begin(), said.end());
  EXPECT_NE(line.find("at 65556: checking that C:\\MWORK\\FAREA.DAT"), std::string::npos) << line;
  EXPECT_NE(line.find("another file was put in its place during the update; the records were "
                      "written to the file that had the name"),
            std::string::npos)
      << line;
  if (GetParam().movedTo.empty()) {
    EXPECT_EQ(ReadBytes(DataFile()), before) << "the file now in place is as it was put there";
  } else {
    EXPECT_EQ(ReadBytes(dir / GetParam().movedTo), DiscSevenOnline(before));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NameTakenDuringTheUpdate,
    ::testing::Values(
        NameTaken{"AnotherFileRenamedOverIt",
                  [](const std::string& drive) {
                    std::string work = drive + "/MWORK";
                    WriteBytes(work + "/FAREA.NEW", SpreadDatabase(20, 4));
                    ASSERT_EQ(rename((work + "/FAREA.NEW").c_str(), (work + "/FAREA.DAT").c_str()),
                              0);
                  },
                  ""},
        NameTaken{"FileRenamedAway",
                  [](const std::string& drive) {
                    std::string work = drive + "/MWORK";
                    ASSERT_EQ(rename((work + "/FAREA.DAT").c_str(), (work + "/FAREA.OLD").c_str()),
                              0);
                  },
                  "MWORK/FAREA.OLD"},
        NameTaken{"WorkDirectoryRenamedAway",
                  [](const std::string& drive) {
                    ASSERT_EQ(rename((drive + "/MWORK").c_str(), (drive + "/MWORK.OLD").c_str()),
                              0);
                  },
                  "MWORK.OLD/FAREA.DAT"}),
    testing::CaseName());

TEST_F(Faults, WritesOfAnotherProgramToOtherDiscsSurvive) {
  MakeDirectory(Work());
  const size_t records = 3000;
  WriteBytes(DataFile(), SpreadDatabase(records, 3));
  Started started = StartProgram({CdonlineProgram(), "C:", "7"}, Environment(), Input::kPipe);
  pid_t child = started.pid;
  ASSERT_GT(child, 0);
  ASSERT_EQ(write(started.input, "y", 1), 1);
  close(started.input);
  // Once the update pass has begun (the backup is made and checked by then: a write during
  // the check would rightly stop the run), rename every area of disc 3, one record at a time,
  // straight in the shared file.
  int fd = open(DataFile().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const AreaRecord firstUpdated = PutOnline(OfflineCdArea(7, "area 3"));
  bool updating = WaitUntil([&] {
    AreaRecord record{};
    return pread(fd, record.data(), record.size(), 2 * 4096) == 4096 && record == firstUpdated;
  });
  ASSERT_TRUE(updating);
  std::vector<size_t> renamed;
  for (size_t n = 1; n <= records; ++n) {
    if (n % 3 == 0) continue;
    AreaRecord record = OfflineCdArea(3, "renamed " + std::to_string(n));
    ASSERT_EQ(pwrite(fd, record.data(), record.size(), static_cast<off_t>((n - 1) * 4096)), 4096);
    renamed.push_back(n);
  }
  close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::uint8_t> after = ReadBytes(DataFile());
  for (size_t n : renamed) {
    ASSERT_EQ(RecordOf(after, n), OfflineCdArea(3, "renamed " + std::to_string(n)))
        << "record " << n;
  }
  for (size_t n = 3; n <= records; n += 3) {
    ASSERT_EQ(RecordOf(after, n), PutOnline(OfflineCdArea(7, "area " + std::to_string(n))));
  }
}

std::uint64_t Bit(int signalNumber) { return std::uint64_t{1} << (signalNumber - 1); }

// The signals sent to process `pid` that wait, held, as /proc/PID/status shows them.
std::uint64_t PendingSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// As the run's line names it: the real-time signals by their place after SIGRTMIN.
std::string SignalName(int signalNumber) {
  const char* abbreviation = sigabbrev_np(signalNumber);
  if (abbreviation != nullptr) return std::string("SIG") + abbreviation;
  return "SIGRTMIN+" + std::to_string(signalNumber - SIGRTMIN);
}

// A request to end that comes in the middle of the update, while the second of its three
// writes is held, waits until the disc is wholly online and FAREA.DAT flushed: the run ends as
// a put-online and says which signal it held.
class SignalDuringTheUpdate : public Faults, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringTheUpdate, IsHeldUntilTheDiscIsWhollyOnline) {
  MakeDirectory(Work());
  const std::vector<std::uint8_t> before = SpreadDatabase(6, 2);  // disc 7 at 2, 4 and 6
  WriteBytes(DataFile(), before);
  Hold update("pwrite:2:hold", "cdonline");
  std::string errors = dir / "errors";
  Started run = StartProgram(
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + errors, CdonlineProgram(), "C:", "7"},
      update.Environment(Environment()));
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(update.WaitUntilHeld());
  ASSERT_EQ(kill(update.HeldPid(), GetParam()), 0);
  // It has come and waits, held.
  ASSERT_TRUE(WaitUntil([&] { return (PendingSignals(update.HeldPid()) & Bit(GetParam())) != 0; }));
  update.Release();
  int status = 0;
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
  EXPECT_EQ(ReadBytes(DataFile()), DiscSevenOnline(before));
  std::vector<std::uint8_t> text = ReadBytes(errors);
  std::string line(text.begin(), text.end());
  EXPECT_EQ(line, "cdonline: " + SignalName(GetParam()) +
                      " came during the update and was held until its end: disc 7 is wholly "
                      "online in C:\\MWORK\\FAREA.DAT (" +
                      dir.path() +
                      "/MWORK/FAREA.DAT), flushed, and the run ended as a put-online\n");
}

// Each signal whose default ends the program and that another process may send to ask for it,
// whatever its number: the real-time ones too, at both ends of their range.
INSTANTIATE_TEST_SUITE_P(RequestsToEnd, SignalDuringTheUpdate,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                           SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN,
                                           SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX),
                         [](const auto& param) {
                           std::string name = SignalName(param.param).substr(3);
                           size_t plus = name.find('+');
                           return plus == std::string::npos ? name : name.replace(plus, 1, "Plus");
                         });

}  // namespace
}  // namespace cdonline::testing
