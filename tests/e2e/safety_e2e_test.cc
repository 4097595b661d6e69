// Safety on a live database, tried on the built programs: closed descriptors, hostile names
// and modes, failed backups, a second run, signals and stops, typed-ahead lines, huge files.
// Each case ends with FAREA.DAT untouched or exactly updated, and FAREA.006 absent or a full
// copy of the old FAREA.DAT.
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
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class Tree {
 public:
  std::string Work() const { return dir / "MWORK"; }
  std::string DataFile() const { return Work() + "/FAREA.DAT"; }
  std::string BackupFile() const { return Work() + "/FAREA.006"; }
  std::map<std::string, std::string> Environment() const { return JobEnvironment(dir.path()); }

  ScratchDir dir;
  std::vector<std::uint8_t> before = DiscsAllOffline();
};

// ---- cdonline runs in plain mode that end safely ----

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

// ---- one run at a time ----

TEST(OneRunAtATime, SecondRunDuringTheFirstEndsWithASharingViolationAndChangesNothing) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  // The first run's interpreter says it has started, then waits for a go before copying.
  WriteScript(tree.dir / "interpreter",
              "touch \"$DOS_DRIVE_C/started\"\n"
              "while [ ! -e \"$DOS_DRIVE_C/go\" ]; do sleep 0.01; done\n"
              "cp \"$DOS_DRIVE_C/MWORK/FAREA.DAT\" \"$DOS_DRIVE_C/MWORK/FAREA.006\"");
  std::map<std::string, std::string> environment = tree.Environment();
  environment["COMSPEC"] = "C:\\interpreter";
  PlainRun first;
  std::thread firstRun([&] { first = RunPlain({CdonlineProgram(), "C:", "7"}, environment); });
  bool started = WaitUntil([&] { return FileExists(tree.dir / "started"); });
  PlainRun second = RunPlain({CdonlineProgram(), "C:", "7"}, tree.Environment());
  WriteBytes(tree.dir / "go", {});
  firstRun.join();
  ASSERT_TRUE(started);
  EXPECT_EQ(second.exitStatus, 70);
  EXPECT_TRUE(second.output.ends_with("\nError 70 at pgm-ctr: 65551\n")) << second.output;
  EXPECT_NE(second.errors.find("; another cdonline run is working on this database"),
            std::string::npos)
      << second.errors;
  EXPECT_EQ(first.exitStatus, 0) << first.output;
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(tree.before));
  EXPECT_EQ(ReadBytes(tree.BackupFile()), tree.before)
      << "the backup is the database before the run";
}

// A program that locks the whole file for itself (a classic fcntl lock, as lockf takes; this
// test's process is that program) keeps the run out as well, and is named as what it is.
TEST(OneRunAtATime, WholeFileLockOfAnotherProgramIsNamedAsSuch) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  int fd = open(tree.DataFile().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from byte 0 to the end, however long the file grows
  ASSERT_EQ(fcntl(fd, F_SETLK, &whole), 0);
  PlainRun run = RunPlain({CdonlineProgram(), "C:", "7"}, tree.Environment(), "y");
  close(fd);  // lets the lock go
  EXPECT_EQ(run.exitStatus, 70);
  EXPECT_TRUE(run.output.ends_with("\nError 70 at pgm-ctr: 65551\n")) << run.output;
  EXPECT_NE(run.errors.find("; another program, not a cdonline run, holds a lock on this "
                            "database (process " +
                            std::to_string(getpid()) + ")"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("another cdonline run"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadBytes(tree.DataFile()), tree.before);
  EXPECT_FALSE(FileExists(tree.BackupFile()));
}

// ---- the terminal across stops, hangups and typed lines ----

std::string ModeOf(const std::string& tty) {
  return RunPlain({"/bin/stty", "-F", tty, "-a"}, {{"PATH", "/usr/bin:/bin"}}).output;
}

bool HasSetting(const std::string& mode, const std::string& setting) {
  return (" " + mode + " ").find(" " + setting + " ") != std::string::npos ||
         mode.find(" " + setting + "\n") != std::string::npos ||
         mode.find("\n" + setting + " ") != std::string::npos;
}

// The first child of `pid`, or 0.
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

enum class StopBy { kSignal, kSuspendKey };

// How the operator stops the run at the question and brings it back.
struct StopCase {
  const char* name;
  // kill -TSTP, or the terminal's suspend character (Ctrl+Z), which raw mode delivers as a key.
  StopBy stop = StopBy::kSignal;
  // Continued in the background (`bg`) before `fg`: bash's `fg` of a job it thinks is running
  // sends no continue, so the job must have stopped itself there.
  bool background = false;
};

class StopAtTheQuestion : public ::testing::TestWithParam<StopCase> {};

// In an interactive shell: only there is the stop not dropped by the system, and only there
// does the shell take the terminal in between.
TEST_P(StopAtTheQuestion, FgRedrawsTheQuestionWhichTakesKeysInRawMode) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  std::map<std::string, std::string> environment = tree.Environment();
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 25, {"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  // Job changes are reported as they happen, not only before the next prompt.
  terminal.SendKeys("set -b; clear; " + CdonlineProgram() + " C: 7");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  std::vector<std::string> question = terminal.Screen();
  pid_t program = ChildOf(terminal.ProgramPid());
  ASSERT_GT(program, 0);
  if (GetParam().stop == StopBy::kSignal) {
    ASSERT_EQ(kill(program, SIGTSTP), 0);
  } else {
    terminal.SendKeys("C-z");
  }
  ASSERT_TRUE(terminal.WaitForText("Stopped"));
  EXPECT_EQ(ProcessState(program), 'T');
  if (GetParam().background) {
    terminal.SendKeys("bg");
    terminal.SendKeys("Enter");
    // Continued without the terminal, it stops itself as a job that wants the terminal does,
    // and the shell says so a second time.
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<std::string> rows = terminal.Screen();
      return std::count_if(rows.begin(), rows.end(), [](const std::string& row) {
               return row.find("Stopped") != std::string::npos;
             }) == 2;
    })) << "not stopped again";
    EXPECT_EQ(ProcessState(program), 'T');
  }
  terminal.SendKeys("fg");
  terminal.SendKeys("Enter");
  EXPECT_TRUE(WaitUntil([&] { return terminal.Screen() == question; })) << "not redrawn";
  std::string mode = ModeOf(terminal.PaneTty());
  EXPECT_TRUE(HasSetting(mode, "-icanon") && HasSetting(mode, "-echo")) << mode;
  terminal.SendKeys("y");
  EXPECT_TRUE(terminal.WaitForText("Processing File Area # 5"));
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadBytes(tree.DataFile()) == DiscSevenOnline(DiscsWithOneOnline()); }));
  terminal.SendKeys("exit");
  terminal.SendKeys("Enter");
  EXPECT_EQ(terminal.WaitForExit(), 0) << "the run's status, as the shell's last";
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, StopAtTheQuestion,
    ::testing::Values(StopCase{"StopThenFg"}, StopCase{"StopThenBgThenFg", StopBy::kSignal, true},
                      StopCase{"SuspendKeyThenFg", StopBy::kSuspendKey},
                      StopCase{"SuspendKeyThenBgThenFg", StopBy::kSuspendKey, true}),
    testing::CaseName());

// The suspend character typed while the first pass runs is a key typed ahead: the question
// discards it with the rest, so it neither stops the run nor answers.
TEST(Terminal, SuspendKeyTypedDuringAPassIsDiscarded) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  Hold firstPass("pread:2:hold", "cdonline");
  std::map<std::string, std::string> environment = firstPass.Environment(tree.Environment());
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 25, {"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  terminal.SendKeys("set -b; clear; " + CdonlineProgram() + " C: 7");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(firstPass.WaitUntilHeld());
  terminal.SendKeys("C-z");
  ASSERT_TRUE(WaitUntil([&] { return WaitingInput(terminal.PaneTty()) > 0; }));
  firstPass.Release();
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  terminal.SendKeys("n");
  // The screen was cleared for the run: a prompt is the shell's after it.
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<std::string> rows = terminal.Screen();
    return std::find(rows.begin(), rows.end(), "shell$") != rows.end();
  })) << "no prompt after the run";
  for (const std::string& row : terminal.Screen()) {
    EXPECT_EQ(row.find("Stopped"), std::string::npos) << "stopped by the key typed ahead";
  }
  terminal.SendKeys("exit");
  terminal.SendKeys("Enter");
  EXPECT_EQ(terminal.WaitForExit(), 1) << "declined by the n, not by the early key";
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscsWithOneOnline());
}

TEST(Terminal, HangupIgnoredByTheCallerStaysIgnored) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  TmuxSession terminal(80, 25,
                       {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" C: 7", CdonlineProgram()},
                       tree.Environment());
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  ASSERT_EQ(kill(terminal.ProgramPid(), SIGHUP), 0);
  terminal.SendKeys("y");  // a hangup would be delivered before this key is read
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(DiscsWithOneOnline()));
}

TEST(Terminal, PlainModeTakesTheWholeTypedLineSoNoneOfItReachesTheShell) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  // Standard output is a pipe (plain mode), standard input the terminal; what cdonline leaves
  // of the line is what the next reader gets.
  TmuxSession terminal(
      80, 25,
      {"/bin/sh", "-c", "\"$0\" C: 7 | cat; IFS= read -r rest; echo \"left:[$rest]\"",
       CdonlineProgram()},
      tree.Environment());
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  terminal.SendKeys("yes");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("Processing File Area # 5"));
  terminal.SendKeys("next");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("left:["));
  EXPECT_TRUE(terminal.WaitForText("left:[next]"));
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(DiscsWithOneOnline()));
}

// Plain mode (TERM=dumb) with the terminal on standard input reads the answer without echo,
// and gives the terminal back as it found it over a stop and at the end. The shell is dash,
// which leaves the terminal's mode alone when a job stops, so the mode seen meanwhile is the
// one the stopped program left.
TEST(Terminal, PlainModeReadsTheAnswerWithoutEchoAndGivesEchoBackOverAStop) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  std::map<std::string, std::string> environment = tree.Environment();
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 50, {"/bin/dash", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  terminal.SendKeys("clear; /usr/bin/env TERM=dumb " + CdonlineProgram() + " C: 7");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  auto echoes = [&] { return HasSetting(ModeOf(terminal.PaneTty()), "echo"); };
  ASSERT_TRUE(WaitUntil([&] { return !echoes(); })) << "the answer is read with echo";
  pid_t program = ChildOf(terminal.ProgramPid());
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(program) == 'T'; }));
  EXPECT_TRUE(echoes()) << "stopped with the terminal not echoing";
  terminal.SendKeys("fg");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return !echoes(); })) << "continued reading with echo";
  terminal.SendKeys("y");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("Processing File Area # 5"));
  for (const std::string& row : terminal.Screen()) EXPECT_NE(row, "y") << "the answer was echoed";
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(program) == '?'; }));
  EXPECT_TRUE(echoes()) << "the run ended with the terminal not echoing";
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(DiscsWithOneOnline()));
}

// ---- doscmd's copy ----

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

// ---- farea ----

TEST(Farea, ControlBytesOfAnArgumentAreEscapedInItsMessage) {
  PlainRun run = RunPlain({FareaProgram(), "\x1b]0;owned\x07"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find('\x07'), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("\\x1b]0;owned\\x07"), std::string::npos) << run.errors;
}

TEST(Cdonline, ControlBytesOfThePrefixAreEscapedInTheExplanation) {
  PlainRun run =
      RunPlain({CdonlineProgram(), "\x1b]0;owned\x07", "7"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("naming \\x1b]0;owned\\x07/MWORK"), std::string::npos) << run.errors;
}

// Its memory for such a file is a figure of the benchmark (bench/run); here it must list it.
TEST(Farea, HugeSparseFileIsListed) {
  Tree tree;
  MakeDirectory(tree.Work());
  { std::ofstream data(tree.DataFile(), std::ios::binary); }
  ASSERT_EQ(truncate(tree.DataFile().c_str(), 2LL << 30), 0);
  PlainRun run = RunPlain({FareaProgram(), "C:", "--disc", "5"},
                          {{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", tree.dir.path()}});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(run.output.find("\n0 areas shown (disc 5 only); the lines below are of the whole "
                            "database (524288 areas).\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace cdonline::testing
