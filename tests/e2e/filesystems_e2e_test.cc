// The job on real file systems, each in an image file mounted through a loop device: ext4,
// xfs and btrfs (where the copy can clone), a read-only mount and a nearly full one; the
// check of a backup that is a clone, which is not read while it is one; FAT and exFAT through
// FUSE, which keep no permission bits; and the syncs that put doscmd's copy and its name on the
// disk. Needs root, loop devices and /dev/fuse for the mounts; skipped
// with the reason otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// 120 records, every disc offline: more than a full file system has left after it was filled,
// and more than one piece of the backup's check.
std::vector<std::uint8_t> ManyRecords() {
  std::vector<std::uint8_t> records;
  for (int i = 0; i < 40; ++i) {
    std::vector<std::uint8_t> three = DiscsAllOffline();
    records.insert(records.end(), three.begin(), three.end());
  }
  return records;
}

enum class Outcome { kDone, kNothingChanged };

struct FileSystemCase {
  const char* name;
  const char* type;
  const char* imageSize;  // as truncate(1) takes it; the image is sparse
  // What is done on the mounted file system once the database is there (fill it, mount it
  // read-only); "" or why it cannot be done.
  std::function<std::string(const std::string& mountPoint)> prepare;
  Outcome outcome;
  std::string doscmdSays = {};   // a line of the transcript
  std::string errorsHold = {};   // a piece of standard error
  bool databaseMissing = false;  // MWORK without FAREA.DAT
  int exitStatus = 0;
};

// Every command of the fixture is looked up here; a missing one skips the case.
const std::map<std::string, std::string> kTools = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};

// Runs a command found in the system's directories; empty, or why it did not run.
std::string RunTool(std::vector<std::string> command) {
  std::string found;
  for (const char* directory : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    if (found.empty() && access((directory + command[0]).c_str(), X_OK) == 0) {
      found = directory + command[0];
    }
  }
  if (found.empty()) return command[0] + " is not installed";
  std::string name = command[0];
  command[0] = found;
  PlainRun run = RunPlain(command, kTools);
  return run.exitStatus == 0 ? "" : name + " failed: " + run.errors;
}

class MountedFileSystem : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  // Makes the file system in an image and mounts it; empty or why not.
  std::string Mount(const char* type, const char* imageSize, const std::string& options = "loop") {
    if (!IsRoot()) return "loop mounts need root";
    if (!FileExists("/dev/loop-control")) return "no loop devices here";
    std::string image = scratch_ / "image";
    std::string made = RunTool({"truncate", "-s", imageSize, image});
    if (made.empty()) made = RunTool({std::string("mkfs.") + type, "-q", image});
    if (!made.empty()) return made;
    mountPoint_ = scratch_ / "mnt";
    MakeDirectory(mountPoint_);
    std::string mounted = RunTool({"mount", "-o", options, image, mountPoint_});
    if (!mounted.empty()) return mounted;
    mounted_ = true;
    chmod(mountPoint_.c_str(), 0755);
    return {};
  }

  ScratchDir scratch_;
  std::string mountPoint_;
  bool mounted_ = false;
};

class FileSystem : public MountedFileSystem,
                   public ::testing::WithParamInterface<FileSystemCase> {};

TEST_P(FileSystem, JobLeavesTheDatabaseUpdatedAndTheBackupExactOrChangesNothing) {
  const FileSystemCase& c = GetParam();
  std::string impossible = Mount(c.type, c.imageSize);
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::vector<std::uint8_t> before = ManyRecords();
  if (c.databaseMissing) {
    MakeDirectory(mountPoint_ + "/MWORK");
  } else {
    WriteDatabase(mountPoint_, before);
  }
  impossible = c.prepare(mountPoint_);
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  PlainRun run = RunPlain({CdonlineProgram(), "C:", "7"}, JobEnvironment(mountPoint_));
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errors;
  EXPECT_NE(run.output.find(c.doscmdSays), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find(c.errorsHold), std::string::npos) << run.errors;
  std::string data = mountPoint_ + "/MWORK/FAREA.DAT";
  std::string backup = mountPoint_ + "/MWORK/FAREA.006";
  if (c.databaseMissing) {
    EXPECT_FALSE(FileExists(data));
  } else if (c.outcome == Outcome::kDone) {
    EXPECT_EQ(ReadBytes(data), DiscSevenOnline(before));
    EXPECT_EQ(ReadBytes(backup), before);
  } else {
    EXPECT_EQ(ReadBytes(data), before);
    EXPECT_FALSE(FileExists(backup));
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mountPoint_ + "/MWORK")) {
    names.push_back(entry.path().filename());
  }
  EXPECT_LE(names.size(), 2U) << "no temporary file is left";
}

std::string Nothing(const std::string&) { return {}; }

std::string ReadOnly(const std::string& mountPoint) {
  return RunTool({"mount", "-o", "remount,ro", mountPoint});
}

// Leaves less room than a copy of the database needs.
std::string NearlyFull(const std::string& mountPoint) {
  std::string filler = mountPoint + "/filler";
  RunTool({"dd", "if=/dev/zero", "of=" + filler, "bs=64k", "status=none"});  // fails when full
  RunTool({"sync"});
  RunTool({"dd", "if=/dev/zero", "of=" + filler + "2", "bs=4k", "status=none"});
  RunTool({"sync"});
  return FileExists(filler) ? "" : "the file system could not be filled";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileSystem,
    ::testing::Values(
        FileSystemCase{"Ext4", "ext4", "64M", Nothing, Outcome::kDone, "1 file(s) copied."},
        FileSystemCase{"Xfs", "xfs", "320M", Nothing, Outcome::kDone, "1 file(s) copied."},
        FileSystemCase{"Btrfs", "btrfs", "160M", Nothing, Outcome::kDone, "1 file(s) copied."},
        FileSystemCase{
            .name = "ReadOnly",
            .type = "ext4",
            .imageSize = "64M",
            .prepare = ReadOnly,
            .outcome = Outcome::kNothingChanged,
            .doscmdSays = "Write protect error writing drive C\n        0 file(s) copied.",
            .errorsHold = "is read-only",
            .exitStatus = 53},
        FileSystemCase{.name = "ReadOnlyWithoutADatabase",
                       .type = "ext4",
                       .imageSize = "64M",
                       .prepare = ReadOnly,
                       .outcome = Outcome::kNothingChanged,
                       .doscmdSays = "Error 70 at pgm-ctr: 65539",
                       .errorsHold = "is read-only",
                       .databaseMissing = true,
                       .exitStatus = 70},
        FileSystemCase{.name = "NearlyFull",
                       .type = "ext4",
                       .imageSize = "64M",
                       .prepare = NearlyFull,
                       .outcome = Outcome::kNothingChanged,
                       .doscmdSays = "Insufficient disk space\n        0 file(s) copied.",
                       .exitStatus = 53}),
    testing::CaseName());

// ---- the check of a backup that is a clone ----

struct CloneCase {
  const char* name;
  const char* type;
  const char* imageSize;
  bool alteredAfterTheCopy;  // the interpreter's stand-in rewrites a byte of FAREA.006 after doscmd
  bool backupRead;           // whether cdonline reads FAREA.006 to check it
  int exitStatus;
  std::string lastLine;
  const char* mountOptions = "loop";
};

class CloneCheck : public MountedFileSystem, public ::testing::WithParamInterface<CloneCase> {};

// How many calls of `call` an strace log holds.
int CallsIn(const std::string& log, const std::string& call) {
  std::ifstream in(log);
  int calls = 0;
  for (std::string line; std::getline(in, line);) calls += line.starts_with(call + "(") ? 1 : 0;
  return calls;
}

// The file's times are older than the tick of the clock that stamps files: a run may rely
// on a write after its first look changing them.
bool TimesSettled(const std::string& path) {
  timespec now{};
  struct stat info {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  if (stat(path.c_str(), &info) != 0) return false;
  auto before = [&now](const timespec& t) {
    return t.tv_sec < now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec < now.tv_nsec);
  };
  return before(info.st_mtim) && before(info.st_ctim);
}

// The copy's name is on the disk only once its directory is: after the rename doscmd syncs
// the directory, or a power cut can leave FAREA.006 without its new name.
TEST(CopyOnTheDisk, DirectoryIsSyncedAfterTheRename) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  std::string log = dir / "strace.log";
  PlainRun run = RunPlain(
      {"/usr/bin/strace", "-o", log, "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
       DoscmdProgram(), "/C", "copy", "C:\\mwork\\farea.dat", "C:\\mwork\\farea.006"},
      {{"DOS_DRIVE_C", dir.path()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  std::ifstream in(log);
  bool renamed = false;
  bool directorySynced = false;
  for (std::string line; std::getline(in, line);) {
    renamed = renamed || line.starts_with("rename");
    bool ofTheDirectory = line.find("<" + dir.path() + "/MWORK>)") != std::string::npos;
    directorySynced = directorySynced || (renamed && line.starts_with("fsync(") && ofTheDirectory);
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(directorySynced) << "no fsync of MWORK after the rename";
}

TEST_P(CloneCheck, CloneIsTakenAsTheBackupUnreadOnlyWhileItIsOneAndAlteredOneIsCaught) {
  const CloneCase& c = GetParam();
  std::string impossible = Mount(c.type, c.imageSize, c.mountOptions);
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::vector<std::uint8_t> before = ManyRecords();
  WriteDatabase(mountPoint_, before);
  std::string data = mountPoint_ + "/MWORK/FAREA.DAT";
  std::string backup = mountPoint_ + "/MWORK/FAREA.006";
  std::map<std::string, std::string> environment = JobEnvironment(mountPoint_);
  environment["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot run under a tracer
  constexpr size_t kAltered = 5 * 4096 + 321;      // a byte of record 6
  if (c.alteredAfterTheCopy) {
    std::ostringstream script;
    script << "#!/bin/sh\n\"" << DoscmdProgram() << "\" \"$@\"\n"
           << "printf '\\" << std::oct << (before[kAltered] ^ 1) << std::dec
           << "' | dd of=\"$DOS_DRIVE_C/MWORK/FAREA.006\" bs=1 seek=" << kAltered
           << " conv=notrunc status=none\n";
    std::string text = script.str();
    WriteBytes(mountPoint_ + "/interpreter", {text.begin(), text.end()});
    chmod((mountPoint_ + "/interpreter").c_str(), 0755);
    environment["COMSPEC"] = "C:\\interpreter";
  }
  // A run trusts the stamp of a database whose times are behind the file system's clock.
  ASSERT_TRUE(WaitUntil([&] { return TimesSettled(data); }));
  std::string log = scratch_ / "strace.log";
  PlainRun run = RunPlain({"/usr/bin/strace", "-o", log, "-P", backup, "-e",
                           "trace=read,pread64,preadv,preadv2,mmap", CdonlineProgram(), "C:", "7"},
                          environment, "y");
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errors;
  EXPECT_TRUE(run.output.ends_with(c.lastLine + "\n")) << run.output;
  EXPECT_NE(run.output.find("1 file(s) copied."), std::string::npos) << run.output;
  EXPECT_EQ(CallsIn(log, "pread64") > 0, c.backupRead) << "reads of FAREA.006";
  EXPECT_EQ(CallsIn(log, "read") + CallsIn(log, "preadv") + CallsIn(log, "mmap"), 0);
  if (c.alteredAfterTheCopy) {
    EXPECT_EQ(ReadBytes(data), before) << "nothing was changed";
    std::vector<std::uint8_t> altered = before;
    altered[kAltered] ^= 1;
    EXPECT_EQ(ReadBytes(backup), altered);
  } else {
    EXPECT_EQ(ReadBytes(data), DiscSevenOnline(before));
    EXPECT_EQ(ReadBytes(backup), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CloneCheck,
    ::testing::Values(
        CloneCase{"XfsClone", "xfs", "320M", false, false, 0, "Processing File Area # 120"},
        CloneCase{"BtrfsClone", "btrfs", "160M", false, false, 0, "Processing File Area # 120"},
        CloneCase{"XfsCloneAltered", "xfs", "320M", true, true, 57, "Error 57 at pgm-ctr: 13"},
        CloneCase{"BtrfsCloneAltered", "btrfs", "160M", true, true, 57, "Error 57 at pgm-ctr: 13"},
        // Compressed extents: one physical start holds other bytes than it reads as.
        CloneCase{"BtrfsCompressedClone", "btrfs", "160M", false, true, 0,
                  "Processing File Area # 120", "loop,compress-force=zstd"},
        CloneCase{"Ext4Copy", "ext4", "64M", false, true, 0, "Processing File Area # 120"}),
    testing::CaseName());

// ---- times too coarse for a stamp: FAT and exFAT through FUSE (which also keep no
// permission bits), ext4 with small inodes (whole seconds) ----

struct CoarseTimesCase {
  const char* name;
  std::vector<std::string> mkfs;  // makes the file system in the image
  // Mounts the image at the mount point: the image, or a loop device for a daemon that wants
  // a block device.
  bool throughALoopDevice;
  std::vector<std::string> mount;  // the command, before the device and the mount point
  bool throughFuse = true;
  // FAREA.DAT's times set far in the past: no whole-second tick can hide a write then, only
  // the kind of file system.
  bool writtenLongAgo = false;
  // The type cdonline's fstatfs reports (hex, through the fault library), standing for a file
  // system this kernel lacks; "" for the real one.
  std::string reportedType = {};
  bool readsAgain = true;  // false: the check trusts FAREA.DAT's stamp
};

class CoarseTimes : public ::testing::TestWithParam<CoarseTimesCase> {
 protected:
  void TearDown() override {
    if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
    if (!loopDevice_.empty()) RunTool({"losetup", "-d", loopDevice_});
  }
  // Empty, or why the file system cannot be had here.
  std::string Mount(const CoarseTimesCase& c) {
    if (!IsRoot()) return "mounting needs root";
    if (c.throughFuse && !FileExists("/dev/fuse")) return "no /dev/fuse here";
    std::string image = scratch_ / "image";
    std::string made = RunTool({"truncate", "-s", "64M", image});
    std::vector<std::string> mkfs = c.mkfs;
    mkfs.push_back(image);
    if (made.empty()) made = RunTool(mkfs);
    if (!made.empty()) return made;
    std::string device = image;
    if (c.throughALoopDevice) {
      if (!FileExists("/dev/loop-control")) return "no loop devices here";
      PlainRun loop = RunPlain({"/usr/sbin/losetup", "-f", "--show", image}, kTools);
      if (loop.exitStatus != 0) return "losetup failed: " + loop.errors;
      loopDevice_ = loop.output.substr(0, loop.output.find('\n'));
      device = loopDevice_;
    }
    mountPoint_ = scratch_ / "mnt";
    MakeDirectory(mountPoint_);
    std::vector<std::string> command = c.mount;
    command.insert(command.end(), {device, mountPoint_});
    std::string mounted = RunTool(command);
    if (!mounted.empty()) return mounted;
    mounted_ = true;
    return {};
  }

  ScratchDir scratch_;
  std::string mountPoint_;
  std::string loopDevice_;
  bool mounted_ = false;
};

// doscmd's copy stands although FAT and exFAT cannot set its mode, and the check, which has no
// stamp of FAREA.DAT to trust where a write can leave its times as they were, reads it again.
TEST_P(CoarseTimes, WholeJobRunsAndTheCheckReadsTheDatabaseAgain) {
  std::string impossible = Mount(GetParam());
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::vector<std::uint8_t> before = ManyRecords();
  WriteDatabase(mountPoint_, before);
  std::string data = mountPoint_ + "/MWORK/FAREA.DAT";
  std::string backup = mountPoint_ + "/MWORK/FAREA.006";
  if (GetParam().writtenLongAgo) {
    const timespec longAgo[2] = {{978350400, 0}, {978350400, 0}};  // 2001-01-01 12:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, data.c_str(), longAgo, 0), 0);
  }
  std::map<std::string, std::string> environment = JobEnvironment(mountPoint_);
  environment["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot run under a tracer
  if (!GetParam().reportedType.empty()) {
    environment = WithFaults(environment, "", "cdonline");
    environment["CDONLINE_FILE_SYSTEM_TYPE"] = GetParam().reportedType;
  }
  std::string log = scratch_ / "strace.log";
  PlainRun run = RunPlain({"/usr/bin/strace", "-o", log, "-P", data, "-e", "trace=pread64",
                           CdonlineProgram(), "C:", "7"},
                          environment, "y");
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("        1 file(s) copied."), std::string::npos) << run.output;
  EXPECT_EQ(ReadBytes(data), DiscSevenOnline(before));
  EXPECT_EQ(ReadBytes(backup), before);
  // 1 + 3 x 120 reads for the passes; the check's 64 KiB pieces come on top.
  if (GetParam().readsAgain) {
    EXPECT_GT(CallsIn(log, "pread64"), 361) << "the check trusted a stamp of FAREA.DAT";
  } else {
    EXPECT_EQ(CallsIn(log, "pread64"), 361) << "the stamp of FAREA.DAT was not trusted";
  }
  struct stat source {};
  struct stat copy {};
  ASSERT_EQ(stat(data.c_str(), &source), 0);
  ASSERT_EQ(stat(backup.c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 07777 & ~source.st_mode, 0U) << "the copy is wider than its source";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mountPoint_ + "/MWORK")) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names.size(), 2U) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CoarseTimes,
    ::testing::Values(
        // fusefat keeps every file at 0700 and answers fchmod with ENOSYS.
        CoarseTimesCase{"FatThroughFuse", {"mkfs.vfat"}, false, {"fusefat", "-o", "rw+"}},
        // exfat-fuse gives every file the mount's mode: umask=022, so that only root can
        // write the directories, as a run by root requires.
        CoarseTimesCase{
            "ExfatThroughFuse", {"mkfs.exfat"}, true, {"mount.exfat-fuse", "-o", "umask=022"}},
        // Whatever FAREA.DAT's times, FUSE's may not show a write.
        CoarseTimesCase{.name = "FatThroughFuseWrittenLongAgo",
                        .mkfs = {"mkfs.vfat"},
                        .throughALoopDevice = false,
                        .mount = {"fusefat", "-o", "rw+"},
                        .writtenLongAgo = true},
        CoarseTimesCase{.name = "ExfatThroughFuseWrittenLongAgo",
                        .mkfs = {"mkfs.exfat"},
                        .throughALoopDevice = true,
                        .mount = {"mount.exfat-fuse", "-o", "umask=022"},
                        .writtenLongAgo = true},
        // The kernel's vfat and exfat, which this kernel lacks, as their type shows them on
        // an ext4 volume whose fine times would show a write.
        CoarseTimesCase{.name = "VfatWrittenLongAgo",
                        .mkfs = {"mkfs.ext4", "-q"},
                        .throughALoopDevice = false,
                        .mount = {"mount", "-o", "loop"},
                        .throughFuse = false,
                        .writtenLongAgo = true,
                        .reportedType = "4d44"},
        CoarseTimesCase{.name = "ExfatWrittenLongAgo",
                        .mkfs = {"mkfs.ext4", "-q"},
                        .throughALoopDevice = false,
                        .mount = {"mount", "-o", "loop"},
                        .throughFuse = false,
                        .writtenLongAgo = true,
                        .reportedType = "2011bab0"},
        // The control: ext4 as it is trusts the stamp of a file written long ago.
        CoarseTimesCase{.name = "Ext4WrittenLongAgoTrustsItsStamp",
                        .mkfs = {"mkfs.ext4", "-q"},
                        .throughALoopDevice = false,
                        .mount = {"mount", "-o", "loop"},
                        .throughFuse = false,
                        .writtenLongAgo = true,
                        .readsAgain = false},
        // 128-byte inodes keep times in whole seconds; the database was written within the
        // last two.
        CoarseTimesCase{"Ext4WithWholeSecondTimes",
                        {"mkfs.ext4", "-q", "-I", "128"},
                        false,
                        {"mount", "-o", "loop"},
                        false}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline::testing
