// doscmd's copy on a live database: exact copies that follow no link and carry no set-id bit
// (a table of sources and destinations), its new file gone after a failed flush or a
// signal (unnamed or named), and modes on file systems that keep none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/e2e/safety_tree.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

struct CopyCase {
  const char* name;
  // Lays out FAREA.006 (and what else) before the copy.
  std::function<void(Tree&)> prepare;
  mode_t mode;  // of the new FAREA.006
  bool asNobody = false;
  // Run by root without the power to pass over permissions (so that a directory of mode 0555
  // refuses it a new file) but with the one to keep set-id bits when it writes a file: the
  // copy in place then has nothing but its own mode to drop them.
  bool asRootThatKeepsSetIdBits = false;
};

class Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copy, MakesAnExactCopyWithNoSetIdBitAndFollowsNoLink) {
  const CopyCase& c = GetParam();
  if (c.asNobody && !WhyNotAsNobody().empty()) GTEST_SKIP() << WhyNotAsNobody();
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  chmod(tree.DataFile().c_str(), 0644);
  c.prepare(tree);
  std::vector<std::string> arguments = {DoscmdProgram(), "/C",
                                        "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"};
  std::map<std::string, std::string> environment = tree.Environment();
  std::vector<std::string> command = {
      "/bin/sh", "-c", "umask 022; exec \"$@\"", "sh", arguments[0], arguments[1], arguments[2]};
  if (c.asRootThatKeepsSetIdBits) {
    if (!IsRoot()) GTEST_SKIP() << "a run by root needs root to start it";
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
  }
  struct stat old {};
  bool existed = lstat(tree.BackupFile().c_str(), &old) == 0;
  PlainRun run =
      c.asNobody ? RunPlain(AsNobody(arguments, environment), {}) : RunPlain(command, environment);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  struct stat info {};
  ASSERT_EQ(lstat(tree.BackupFile().c_str(), &info), 0);
  if (c.asRootThatKeepsSetIdBits) {
    EXPECT_TRUE(existed && info.st_ino == old.st_ino) << "not the copy in place";
  }
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, c.mode);
  EXPECT_EQ(ReadBytes(tree.BackupFile()), tree.before);
  if (FileExists(tree.dir / "target")) {
    EXPECT_EQ(Text(ReadBytes(tree.dir / "target")), "target") << "the link's target is kept";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Copy,
    ::testing::Values(CopyCase{"SetIdBitsOfTheOldFileAreDropped",
                               [](Tree& tree) {
                                 WriteBytes(tree.BackupFile(), {1});
                                 chmod(tree.BackupFile().c_str(), 06755);
                               },
                               0644},
                      CopyCase{"SymbolicLinkIsReplacedNotFollowed",
                               [](Tree& tree) {
                                 WriteBytes(tree.dir / "target", {'t', 'a', 'r', 'g', 'e', 't'});
                                 chmod((tree.dir / "target").c_str(), 04777);
                                 symlink((tree.dir / "target").c_str(), tree.BackupFile().c_str());
                               },
                               0644},
                      CopyCase{"ReadOnlyDirectoryCopiesIntoTheWritableBackup",
                               [](Tree& tree) {
                                 WriteBytes(tree.BackupFile(), std::vector<std::uint8_t>(20000, 9));
                                 chmod(tree.BackupFile().c_str(), 0640);
                                 GiveToNobody(tree.dir.path());
                                 chmod(tree.Work().c_str(), 0555);
                               },
                               0644, true},
                      // Names that exist are found without a listing; a new one could clash unseen.
                      CopyCase{"UnreadableDirectoryNeedsNoListingForNamesThatExist",
                               [](Tree& tree) {
                                 WriteBytes(tree.BackupFile(), {1});
                                 chmod(tree.BackupFile().c_str(), 0600);
                                 GiveToNobody(tree.dir.path());
                                 chmod(tree.Work().c_str(), 0300);
                               },
                               0644, true},
                      CopyCase{.name = "SetIdBitsAreDroppedByTheCopyInPlace",
                               .prepare =
                                   [](Tree& tree) {
                                     WriteBytes(tree.BackupFile(),
                                                std::vector<std::uint8_t>(20000, 9));
                                     chmod(tree.BackupFile().c_str(), 06640);
                                     chmod(tree.Work().c_str(), 0555);
                                   },
                               .mode = 0644,
                               .asRootThatKeepsSetIdBits = true}),
    testing::CaseName());

TEST(Copy, StandardOutputClosedLeavesTheSourceAlone) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  PlainRun run = RunPlain({"/bin/sh", "-c", "exec \"$0\" /C \"$1\" >&-", DoscmdProgram(),
                           "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"},
                          tree.Environment());
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(ReadBytes(tree.DataFile()), tree.before);
  EXPECT_EQ(ReadBytes(tree.BackupFile()), tree.before);
}

// doscmd's new file: unnamed where O_TMPFILE works, else named, and then removed by doscmd
// on every way out (a signal's handler among them).
struct NewFile {
  const char* name;
  const char* faults;  // the faults for doscmd, as CDONLINE_FAULT takes them, less the flush's
};

constexpr NewFile kUnnamed{"UnnamedFile", ""};
constexpr NewFile kNamed{"NamedFile", "tmpfile:1:95,"};  // O_TMPFILE is not supported

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FailedFlushOfTheCopy : public ::testing::TestWithParam<NewFile> {};

TEST_P(FailedFlushOfTheCopy, LeavesNoTemporaryFileAndTheOldBackup) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  WriteBytes(tree.BackupFile(), {'o', 'l', 'd'});
  PlainRun run = RunPlain({DoscmdProgram(), "/C", "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"},
                          WithFaults({{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", tree.dir.path()}},
                                     std::string(GetParam().faults) + "fsync:1:5", "doscmd"));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "General failure\n        0 file(s) copied.\n");
  EXPECT_EQ(NamesIn(tree.Work()), (std::vector<std::string>{"FAREA.006", "FAREA.DAT"}));
  EXPECT_EQ(Text(ReadBytes(tree.BackupFile())), "old");
}

INSTANTIATE_TEST_SUITE_P(Copy, FailedFlushOfTheCopy, ::testing::Values(kUnnamed, kNamed),
                         testing::CaseName());

// A file system that keeps no permission bits refuses fchmod (EPERM from the kernel's vfat,
// ENOSYS through FUSE): the copy stands where the mode it was made with is no wider than its
// source's less the umask, and is refused where it would be wider.
struct FixedMode {
  const char* name;
  const char* faults;  // for doscmd, as CDONLINE_FAULT takes them
  mode_t sourceMode;
  bool copied;
  mode_t copyMode = 0;       // of FAREA.006, where copied
  const char* refusal = "";  // doscmd's complaint, where not
};

class CopyWhereModesAreFixed : public ::testing::TestWithParam<FixedMode> {};

TEST_P(CopyWhereModesAreFixed, StandsOnlyWhereTheModeIsNoWiderThanAsked) {
  const FixedMode& c = GetParam();
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  chmod(tree.DataFile().c_str(), c.sourceMode);
  PlainRun run = RunPlain({"/bin/sh", "-c", "umask 022; exec \"$@\"", "sh", DoscmdProgram(), "/C",
                           "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"},
                          WithFaults({{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", tree.dir.path()}},
                                     c.faults, "doscmd"));
  if (c.copied) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, "        1 file(s) copied.\n");
    EXPECT_EQ(ReadBytes(tree.BackupFile()), tree.before);
    struct stat info {};
    ASSERT_EQ(stat(tree.BackupFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.copyMode);
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, std::string(c.refusal) + "\n        0 file(s) copied.\n");
    EXPECT_FALSE(FileExists(tree.BackupFile()));
  }
  EXPECT_EQ(NamesIn(tree.Work()).size(), c.copied ? 2U : 1U) << "no temporary file is left";
  EXPECT_EQ(ReadBytes(tree.DataFile()), tree.before);
}

INSTANTIATE_TEST_SUITE_P(
    Copy, CopyWhereModesAreFixed,
    ::testing::Values(
        // Unnamed: made with the source's mode less the umask, which fchmod need not change.
        FixedMode{"UnnamedFileRefusedByVfat", "fchmod:1:1", 0664, true, 0644},
        FixedMode{"UnnamedFileRefusedByFuse", "fchmod:1:38", 0400, true, 0400},
        // Named: made 0600, narrower than a source of 0644, wider than one of 0400.
        FixedMode{"NamedFileNarrowerThanItsSource", "tmpfile:1:95,fchmod:1:1", 0644, true, 0600},
        FixedMode{"NamedFileWiderThanItsSourceIsRefused", "tmpfile:1:95,fchmod:1:1", 0400, false, 0,
                  "Access denied - C:\\mwork\\farea.006"},
        // Any other refusal is a failure, as before.
        FixedMode{"OtherFchmodFailureIsRefused", "fchmod:1:5", 0644, false, 0, "General failure"}),
    testing::CaseName());

// The copy is held at the flush of the new file (the first fsync), when the whole copy is in
// it and not yet in FAREA.006's place.
class TerminatedMidCopy : public ::testing::TestWithParam<NewFile> {};

TEST_P(TerminatedMidCopy, LeavesNoTemporaryFileAndTheOldBackup) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  WriteBytes(tree.BackupFile(), {'o', 'l', 'd'});
  Hold flush(std::string(GetParam().faults) + "fsync:1:hold", "doscmd");
  pid_t child =
      StartProgram({DoscmdProgram(), "/C", "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"},
                   flush.Environment({{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", tree.dir.path()}}))
          .pid;
  ASSERT_GT(child, 0);
  ASSERT_TRUE(flush.WaitUntilHeld());
  // The copy is under way once the new file holds some of it.
  std::string fds = "/proc/" + std::to_string(child) + "/fd";
  bool copying = WaitUntil([&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      struct stat info {};
      if (target.starts_with(tree.Work()) && target.find("FAREA.DAT") == std::string::npos &&
          stat(entry.path().c_str(), &info) == 0 && info.st_size > 0) {
        return true;
      }
    }
    return false;
  });
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(copying) << "the copy was never seen under way";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.Work())) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FAREA.006", "FAREA.DAT"}));
  EXPECT_EQ(Text(ReadBytes(tree.BackupFile())), "old");
}

INSTANTIATE_TEST_SUITE_P(Copy, TerminatedMidCopy, ::testing::Values(kUnnamed, kNamed),
                         testing::CaseName());

}  // namespace
}  // namespace cdonline::testing
