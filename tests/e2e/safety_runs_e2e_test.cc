// Runs in plain mode that end safely, a table of variants: a closed standard output, hostile
// names and modes of MWORK, backups that fail or are not copies; and a reader of the
// transcript that quits. Each ends with FAREA.DAT untouched or exactly updated, and FAREA.006
// absent or a full copy of the old FAREA.DAT.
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

enum class After { kUpdated, kUnchanged };

struct RunCase {
  const char* name;
  // Lays out the tree past FAREA.DAT; a text names why the case cannot be tried here.
  std::function<std::string(Tree&)> prepare;
  int exitStatus = 0;
  std::string lastLine = {};  // the transcript's last line: the report, or "" for none
  After after = After::kUnchanged;
  bool backupIsTheOldDatabase = false;
  bool asNobody = false;
  bool outputClosed = false;
  std::map<std::string, std::string> environment = {};
  // A /bin/sh command that starts cdonline as "$0" "$@" (a limit, a redirection); none if "".
  std::string shell = {};
};

class SafeRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SafeRun, EndsWithTheDatabaseWholeAndABackupOrNoChange) {
  const RunCase& c = GetParam();
  if (c.asNobody && !WhyNotAsNobody().empty()) GTEST_SKIP() << WhyNotAsNobody();
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  std::string impossible = c.prepare(tree);
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::map<std::string, std::string> environment = tree.Environment();
  for (const auto& [name, value] : c.environment) environment[name] = value;
  std::vector<std::string> arguments = {CdonlineProgram(), "C:", "7"};
  if (c.outputClosed) {
    arguments.insert(arguments.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-"});
  }
  if (!c.shell.empty()) arguments.insert(arguments.begin(), {"/bin/sh", "-c", c.shell});
  PlainRun run = c.asNobody ? RunPlain(AsNobody(arguments, environment), {})
                            : RunPlain(arguments, environment);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errors;
  if (!c.lastLine.empty()) {
    EXPECT_TRUE(run.output.ends_with("\n" + c.lastLine + "\n")) << run.output;
  }
  std::vector<std::uint8_t> after = ReadBytes(tree.DataFile());
  EXPECT_EQ(after, c.after == After::kUpdated ? DiscSevenOnline(tree.before) : tree.before);
  if (c.backupIsTheOldDatabase) {
    EXPECT_EQ(ReadBytes(tree.BackupFile()), tree.before);
    struct stat info {};
    ASSERT_EQ(stat(tree.BackupFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07000, 0U) << "no set-id or sticky bit";
  }
}

std::string Nothing(Tree&) { return {}; }

std::string TwoWorkDirectories(Tree& tree) {
  MakeDirectory(tree.dir / "mwork");
  WriteBytes(tree.dir / "mwork/FAREA.DAT", tree.before);
  return {};
}

// An interpreter that does `body` instead of copying.
std::function<std::string(Tree&)> Interpreter(std::string body) {
  return [body](Tree& tree) {
    WriteScript(tree.dir / "interpreter", body);
    return std::string();
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeRun,
    ::testing::Values(
        // No text of the screen may reach FAREA.DAT when descriptor 1 is free for it.
        RunCase{.name = "StandardOutputClosed",
                .prepare = Nothing,
                .exitStatus = 0,
                .after = After::kUpdated,
                .backupIsTheOldDatabase = true,
                .outputClosed = true},
        // A file-size limit (ulimit -f, in 512-byte blocks) binds the records and the
        // transcript: a record that ends exactly at the limit is written (FAREA.DAT is 12 KiB),
        // and a transcript past it is cut, as a write that fails, not by a signal that ends
        // the run (the log is past 16 KiB already; the interpreter copies without a word).
        RunCase{.name = "FileSizeLimitEqualToTheDatabase",
                .prepare = Nothing,
                .exitStatus = 0,
                .after = After::kUpdated,
                .backupIsTheOldDatabase = true,
                .shell = "ulimit -f 24; exec \"$0\" \"$@\""},
        RunCase{.name = "TranscriptAppendedPastTheFileSizeLimit",
                .prepare =
                    [](Tree& tree) {
                      WriteBytes(tree.dir / "run.log", std::vector<std::uint8_t>(20000, '.'));
                      WriteScript(
                          tree.dir / "interpreter",
                          "cp \"$DOS_DRIVE_C/MWORK/FAREA.DAT\" \"$DOS_DRIVE_C/MWORK/FAREA.006\"");
                      return std::string();
                    },
                .exitStatus = 0,
                .after = After::kUpdated,
                .backupIsTheOldDatabase = true,
                .environment = {{"COMSPEC", "C:\\interpreter"}},
                .shell = "ulimit -f 32; exec \"$0\" \"$@\" >> \"$DOS_DRIVE_C/run.log\""},
        RunCase{.name = "WorkDirectoriesDifferOnlyInCase",
                .prepare = TwoWorkDirectories,
                .exitStatus = 75,
                .lastLine = "Error 75 at pgm-ctr: 65538",
                .after = After::kUnchanged},
        RunCase{.name = "InterpreterKilled",
                .prepare = Interpreter("kill -KILL $$"),
                .exitStatus = 53,
                .lastLine = "Error 53 at pgm-ctr: 12",
                .after = After::kUnchanged,
                .environment = {{"COMSPEC", "C:\\interpreter"}}},
        RunCase{.name = "InterpreterIsAPosixShell",
                .prepare = Nothing,
                .exitStatus = 53,
                .lastLine = "Error 53 at pgm-ctr: 12",
                .after = After::kUnchanged,
                .environment = {{"COMSPEC", "/bin/sh"}}},
        RunCase{.name = "InterpreterCopiesHalf",
                .prepare = Interpreter("head -c 6000 \"$DOS_DRIVE_C/MWORK/FAREA.DAT\" > "
                                       "\"$DOS_DRIVE_C/MWORK/FAREA.006\""),
                .exitStatus = 57,
                .lastLine = "Error 57 at pgm-ctr: 13",
                .after = After::kUnchanged,
                .environment = {{"COMSPEC", "C:\\interpreter"}}},
        RunCase{.name = "WorkDirectoryNotWritableButTheBackupIs",
                .prepare =
                    [](Tree& tree) {
                      WriteBytes(tree.BackupFile(), {1, 2, 3});
                      GiveToNobody(tree.dir.path());
                      chmod(tree.Work().c_str(), 0555);
                      return std::string();
                    },
                .exitStatus = 0,
                .after = After::kUpdated,
                .backupIsTheOldDatabase = true,
                .asNobody = true},
        // Names that exist are found without a listing, and the run's lock needs none either.
        RunCase{.name = "WorkDirectoryNotReadable",
                .prepare =
                    [](Tree& tree) {
                      WriteBytes(tree.BackupFile(), {1});
                      GiveToNobody(tree.dir.path());
                      chmod(tree.Work().c_str(), 0300);
                      return std::string();
                    },
                .exitStatus = 0,
                .after = After::kUpdated,
                .backupIsTheOldDatabase = true,
                .asNobody = true},
        // A FIFO or a device in FAREA.006's place is no copy: doscmd will not write it, and the
        // check, which opens it without waiting for a writer, finds it not a copy of FAREA.DAT.
        RunCase{.name = "BackupIsAFifo",
                .prepare =
                    [](Tree& tree) {
                      return std::string(mkfifo(tree.BackupFile().c_str(), 0644) == 0
                                             ? ""
                                             : "no FIFO can be made here");
                    },
                .exitStatus = 57,
                .lastLine = "Error 57 at pgm-ctr: 13",
                .after = After::kUnchanged},
        RunCase{.name = "BackupIsADevice",
                .prepare =
                    [](Tree& tree) {
                      std::string path = tree.BackupFile();
                      if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                        return std::string(
                            "a device (a second /dev/null) can be made only by root");
                      }
                      int fd = open(path.c_str(), O_RDONLY);
                      if (fd < 0)
                        return std::string("devices cannot be opened on this file system");
                      close(fd);
                      return std::string();
                    },
                .exitStatus = 57,
                .lastLine = "Error 57 at pgm-ctr: 13",
                .after = After::kUnchanged},
        RunCase{.name = "InterpreterLeavesALinkToADevice",
                .prepare =
                    [](Tree& tree) {
                      symlink("/dev/null", tree.BackupFile().c_str());
                      return Interpreter("exit 0")(tree);
                    },
                .exitStatus = 57,
                .lastLine = "Error 57 at pgm-ctr: 13",
                .after = After::kUnchanged,
                .environment = {{"COMSPEC", "C:\\interpreter"}}}),
    testing::CaseName());

// ---- a reader of the transcript that quits ----

// cdonline C: 7 | head -c 30000 on 3000 records of disc 7: head quits while the update runs,
// and the run goes on to its end all the same.
TEST(PlainMode, ReaderThatQuitsMidRunLeavesTheWholeUpdateDone) {
  Tree tree;
  std::vector<AreaRecord> areas;
  for (int n = 1; n <= 3000; ++n) areas.push_back(OfflineCdArea(7, "area " + std::to_string(n)));
  const std::vector<std::uint8_t> before = Database(areas);
  WriteDatabase(tree.dir.path(), before);
  // The update is held at its 2000th write until head has read its 30000 bytes (the progress
  // lines before that write are some 50000) and has gone; the lines after it meet no reader.
  Hold update("pwrite:2000:hold", "cdonline");
  Started head =
      StartProgram({"/usr/bin/head", "-c", "30000"}, {{"PATH", "/usr/bin:/bin"}}, Input::kPipe);
  ASSERT_GT(head.pid, 0);
  Started run = StartProgram({CdonlineProgram(), "C:", "7"}, update.Environment(tree.Environment()),
                             Input::kNone, head.input);
  close(head.input);
  ASSERT_GT(run.pid, 0);
  // Held there, or ended before (as a run that SIGPIPE kills once head has gone).
  int status = 0;
  bool ended = false;
  ASSERT_TRUE(WaitUntil([&] {
    ended = waitpid(run.pid, &status, WNOHANG) == run.pid;
    return ended || update.HeldPid() > 0;
  }));
  int headStatus = 0;
  ASSERT_TRUE(WaitUntil([&] { return waitpid(head.pid, &headStatus, WNOHANG) == head.pid; }))
      << "head never had its bytes";
  update.Release();
  if (!ended) {
    ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  }
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(before));
}

}  // namespace
}  // namespace cdonline::testing
