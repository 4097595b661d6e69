// The whole job with the built programs on real files: cdonline, with doscmd as the command
// interpreter, in plain mode and in a real terminal.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// kPiped: `cdonline C: 7 | tee` in a terminal, plain mode with the terminal on standard input.
enum class Mode { kPlain, kTerminal, kPiped };
// What the run leaves behind: the database with disc 7 online, the database byte for byte as it
// was, an empty FAREA.DAT, or no work directory at all.
enum class FilesAfter { kUpdated, kUnchanged, kCreatedEmpty, kNoWorkDirectory };

// Disc 3 is the only offline disc here, so a request for disc 7 finds nothing.
std::vector<std::uint8_t> WithoutDiscSeven() {
  return Database({OfflineCdArea(3, "three"), LocalArea(0, "local")});
}

std::vector<std::string> Progress(int records) {
  std::vector<std::string> rows;
  for (int n = 1; n <= records; ++n) rows.push_back("Processing File Area # " + std::to_string(n));
  return rows;
}

// Builds a screen from rows counted from 1, leaving those not named empty: a single entry for row
// 5 gives five rows, the first four blank. Rows below the last entry are not part of the result,
// so a comparison with a whole window has to pad it.
std::vector<std::string> Rows(std::initializer_list<std::pair<int, std::string>> rows) {
  std::vector<std::string> screen;
  for (const auto& [row, text] : rows) {
    screen.resize(std::max(screen.size(), static_cast<size_t>(row)));
    screen[static_cast<size_t>(row - 1)] = text;
  }
  return screen;
}

// The screen while the question waits. It is also the final screen of each run that is answered
// with anything but y or Y.
const std::vector<std::string> kQuestionScreen =
    Rows({{5, "Checking FAREA.DAT to see if there is already an online CD..."},
          {7, "Please wait..."},
          {10, "There is already an online CD-ROM disc..."},
          {12, "Continue to put Offline CD # 7 online, anyway?"}});

// The screen while the interpreter makes the copy. Scenarios that fail at this step add their
// error rows to it with Plus.
const std::vector<std::string> kBackupScreen =
    Rows({{5, "Checking to see if Offline CD # 7 exists in the files database..."},
          {7, "Please wait..."},
          {10, "Backing up FAREA.DAT to FAREA.006..."},
          {12, "Please wait..."}});

// Cuts or pads `rows` so that `row` becomes the last one. Added to the 12 rows of kBackupScreen,
// row 14 leaves row 13 empty.
std::vector<std::string> Plus(std::vector<std::string> rows, int row, const std::string& text) {
  rows.resize(static_cast<size_t>(row));
  rows[static_cast<size_t>(row - 1)] = text;
  return rows;
}

// Declared ahead because the two types need each other: a Scenario prepares a Job, and the
// parameter of Job holds a Scenario.
class Job;

struct Scenario {
  const char* name;
  // Lays out the files under the scratch directory; a text names why it cannot be done here.
  std::function<std::string(Job&)> prepare;
  std::string key;         // the answer: a tmux key name, or empty when no question comes
  std::string plainInput;  // the same answer as standard input bytes
  int exitStatus;
  std::vector<std::string> screen;  // the final screen from row 1, trailing blanks removed
  int cursorRow;
  FilesAfter files;
  bool backupMade;
  std::map<std::string, std::string> environment = {};  // added or replaced; "" removes
  // How the line on standard error starts ("" when there is none): on the terminal it comes
  // after the run's screen, from the first column of a row of its own.
  std::string errors = {};
  // The second line, whole, where one follows it: the way on after a declined question.
  std::string hint = {};
  // On a terminal, the line of a run that changed records, whole, in place of `errors`
  // (standard error is no terminal in plain mode, and there is none); {C} is the scratch
  // directory.
  std::string done = {};
  // What else the line says, in plain mode, where the interpreter's output passes through the
  // run (on the terminal only the line's first row is looked at).
  std::vector<std::string> errorsSay = {};
};

// `text` with each {C} replaced by `dir`.
std::string InDirectory(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{C}")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

// The text lines of `lines` hold `line`.
bool HoldsLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Job : public ::testing::TestWithParam<std::tuple<Scenario, Mode>> {
 public:
  std::string Work() const { return dir / "MWork"; }
  std::string DataFile() const { return Work() + "/FAREA.DAT"; }
  std::string BackupFile() const { return Work() + "/FAREA.006"; }
  void Database(const std::vector<std::uint8_t>& bytes) {
    MakeDirectory(Work());
    WriteBytes(DataFile(), bytes);
    before = bytes;
  }
  // FAREA.DAT on a file system that cannot be written, with `backup` as FAREA.006 when given.
  std::string ReadOnlyDatabase(const std::vector<std::uint8_t>& bytes, bool withBackup) {
    MakeDirectory(Work());
    if (geteuid() != 0) {
      Database(bytes);
      if (withBackup) WriteBytes(BackupFile(), bytes);
      chmod(DataFile().c_str(), 0444);
      chmod(Work().c_str(), 0555);
      return {};
    }
    if (mount("tmpfs", Work().c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
      return "root cannot mount a tmpfs here, so no read-only file can be made";
    }
    mounted = true;
    Database(bytes);
    if (withBackup) WriteBytes(BackupFile(), bytes);
    mount("tmpfs", Work().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m,mode=0755");
    return {};
  }
  void TearDown() override {
    if (mounted) umount(Work().c_str());
  }
  std::map<std::string, std::string> Environment(const Scenario& scenario) const {
    return WithChanges(JobEnvironment(dir.path()), scenario.environment);
  }
  // The run in a terminal with its standard output through a pipe (plain mode): the answer is
  // the one key typed, without Enter; the transcript and standard error as files. The terminal
  // has its normal mode back after the run.
  PlainRun RunPipedInATerminal(const Scenario& scenario) const {
    std::string transcript = dir / "transcript";
    std::string errors = dir / "errors";
    TmuxSession terminal(80, 25,
                         {"/bin/bash", "-c", "set -o pipefail; \"$0\" C: 7 2>\"$1\" | tee \"$2\"",
                          CdonlineProgram(), errors, transcript},
                         Environment(scenario));
    if (!scenario.key.empty()) {
      EXPECT_TRUE(terminal.WaitForText("online, anyway?")) << "no question";
      terminal.SendKeys(scenario.key);
    }
    PlainRun run;
    run.exitStatus = terminal.WaitForExit();
    std::vector<std::uint8_t> output = ReadBytes(transcript);
    std::vector<std::uint8_t> written = ReadBytes(errors);
    run.output.assign(output.begin(), output.end());
    run.errors.assign(written.begin(), written.end());
    std::istringstream mode(terminal.TerminalModeAfterExit());
    std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
    for (const char* setting : {"echo", "icanon", "isig", "icrnl", "opost"}) {
      EXPECT_EQ(settings.count(setting), 1U) << setting;
    }
    return run;
  }

  ScratchDir dir;
  // The database as laid out; stays empty where the scenario writes none.
  std::vector<std::uint8_t> before;
  bool mounted = false;
};

TEST_P(Job, EndsWithItsScreenFilesAndStatus) {
  const auto& [scenario, mode] = GetParam();
  std::string impossible = scenario.prepare(*this);
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  std::vector<std::string> arguments = {CdonlineProgram(), "C:", "7"};

  if (mode != Mode::kTerminal) {
    PlainRun run = mode == Mode::kPlain
                       ? RunPlain(arguments, Environment(scenario), scenario.plainInput)
                       : RunPipedInATerminal(scenario);
    EXPECT_EQ(run.exitStatus, scenario.exitStatus);
    // The transcript ends with the final screen's rows, up to the cursor's row.
    std::vector<std::string> tail = scenario.screen;
    if (static_cast<int>(tail.size()) < scenario.cursorRow - 1) {
      tail.resize(static_cast<size_t>(scenario.cursorRow - 1));
    }
    std::string expected;
    for (const std::string& row : tail) expected += row + "\n";
    ASSERT_GE(run.output.size(), expected.size()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - expected.size()), expected) << run.output;
    if (scenario.errors.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_EQ(run.errors.rfind(scenario.errors, 0), 0U) << run.errors;
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'),
                scenario.hint.empty() ? 1 : 2)
          << run.errors;
      if (!scenario.hint.empty()) {
        EXPECT_TRUE(run.errors.ends_with("\n" + scenario.hint + "\n")) << run.errors;
      }
    }
    for (const std::string& words : scenario.errorsSay) {
      EXPECT_NE(run.errors.find(words), std::string::npos) << run.errors;
    }
  } else {
    TmuxSession terminal(80, 25, arguments, Environment(scenario));
    if (!scenario.key.empty()) {
      ASSERT_TRUE(terminal.WaitForText("online, anyway?")) << "no question";
      terminal.SendKeys(scenario.key);
    }
    ASSERT_EQ(terminal.WaitForExit(), scenario.exitStatus);
    std::vector<std::string> screen = terminal.Screen();
    std::vector<std::string> expected = scenario.screen;
    expected.resize(25);
    std::string errors =
        scenario.done.empty() ? scenario.errors : InDirectory(scenario.done, dir.path());
    if (errors.empty()) {
      EXPECT_EQ(screen, expected);
      EXPECT_EQ(terminal.CursorRow(), scenario.cursorRow);
    } else {
      // The run's rows stay; the line starts below the cursor's row when the cursor was not
      // at a row's start, and whatever comes next starts on a row of its own after it.
      bool atRowStart = expected[static_cast<size_t>(scenario.cursorRow - 1)].empty();
      int lineRow = atRowStart ? scenario.cursorRow : scenario.cursorRow + 1;
      for (int row = 1; row < lineRow; ++row) {
        EXPECT_EQ(screen[static_cast<size_t>(row - 1)], expected[static_cast<size_t>(row - 1)])
            << "row " << row;
      }
      std::string first = errors.substr(0, 80);
      EXPECT_EQ(screen[static_cast<size_t>(lineRow - 1)].rfind(first, 0), 0U)
          << screen[static_cast<size_t>(lineRow - 1)];
      std::vector<std::string> lines = terminal.Lines();
      if (!scenario.done.empty()) {
        EXPECT_TRUE(HoldsLine(lines, errors)) << errors;
      }
      if (!scenario.hint.empty()) {
        EXPECT_TRUE(HoldsLine(lines, scenario.hint)) << scenario.hint;
      }
      EXPECT_GT(terminal.CursorRow(), lineRow);
      EXPECT_EQ(terminal.CursorCol(), 1);
      EXPECT_EQ(screen[static_cast<size_t>(terminal.CursorRow() - 1)], "");
    }
  }

  switch (scenario.files) {
    case FilesAfter::kUpdated:
      EXPECT_EQ(ReadBytes(DataFile()), DiscSevenOnline(before));
      break;
    case FilesAfter::kUnchanged:
      EXPECT_EQ(ReadBytes(DataFile()), before);
      break;
    case FilesAfter::kCreatedEmpty:
      EXPECT_TRUE(ReadBytes(DataFile()).empty());
      break;
    case FilesAfter::kNoWorkDirectory:
      EXPECT_FALSE(FileExists(Work()));
      EXPECT_FALSE(FileExists(dir / "MWORK"));
      break;
  }
  if (scenario.backupMade) {
    EXPECT_EQ(ReadBytes(BackupFile()), before);
  } else if (scenario.files != FilesAfter::kNoWorkDirectory) {
    EXPECT_FALSE(FileExists(BackupFile()));
  }
}

// Makes the `prepare` step of the scenarios that need nothing but a database. `make` is called
// when the scenario runs, not when the table is built, and a lambda without captures converts to
// this pointer type. The empty text says that the scenario can run.
std::function<std::string(Job&)> WithDatabase(std::vector<std::uint8_t> (*make)()) {
  return [make](Job& job) {
    job.Database(make());
    return std::string();
  };
}

const std::vector<std::string> kFiveUpdated = Progress(5);

// On a terminal, after disc 7's two records were put online.
const char* const kPutOnlineOfTwo =
    "cdonline: disc 7 is online in C:\\MWORK\\FAREA.DAT ({C}/MWork/FAREA.DAT): 2 areas changed; "
    "FAREA.006 beside it holds the database as it was before";
// After the question was declined.
const char* const kWayOn =
    "cdonline: to see them: farea C:; to put them offline first, as disc N: cdoffline C: N";

// What doscmd says where no copy can be written: as root the database is on a read-only file
// system (the write-protected disk), otherwise in a directory without write permission.
std::string ReadOnlyComplaint() {
  // ReadOnlyDatabase chooses between mount and permissions by the same check of the user. The two
  // must stay in step, or the expected message belongs to the other set-up.
  return geteuid() == 0 ? "Write protect error writing drive C"
                        : "Access denied - C:\\mwork\\farea.006";
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Job,
    ::testing::Combine(
        ::testing::Values(
            Scenario{"DiscPresentNoCdOnline", WithDatabase(DiscsAllOffline), "", "", 0, Progress(3),
                     4, FilesAfter::kUpdated, true, {}, "", "", kPutOnlineOfTwo},
            Scenario{"AnswerLowerY", WithDatabase(DiscsWithOneOnline), "y", "y", 0, kFiveUpdated, 6,
                     FilesAfter::kUpdated, true, {}, "", "", kPutOnlineOfTwo},
            Scenario{"AnswerUpperY", WithDatabase(DiscsWithOneOnline), "Y", "Y", 0, kFiveUpdated, 6,
                     FilesAfter::kUpdated, true, {}, "", "", kPutOnlineOfTwo},
            Scenario{"AnswerN", WithDatabase(DiscsWithOneOnline), "n", "n", 1, kQuestionScreen, 13,
                     FilesAfter::kUnchanged, false, {}, "cdonline: a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT", kWayOn},
            Scenario{"AnswerEnter", WithDatabase(DiscsWithOneOnline), "Enter", "\r",
                     1, kQuestionScreen, 13, FilesAfter::kUnchanged, false, {}, "cdonline: a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT", kWayOn},
            Scenario{"AnswerEscape", WithDatabase(DiscsWithOneOnline), "Escape", "\x1b", 1,
                     kQuestionScreen, 13, FilesAfter::kUnchanged, false, {}, "cdonline: a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT", kWayOn},
            Scenario{"AnswerF1", WithDatabase(DiscsWithOneOnline), "F1", "\x1bOP", 1,
                     kQuestionScreen, 13, FilesAfter::kUnchanged, false, {}, "cdonline: a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT", kWayOn},
            Scenario{"AnswerCtrlC", WithDatabase(DiscsWithOneOnline), "C-c", "\x03", 1,
                     kQuestionScreen, 13, FilesAfter::kUnchanged, false, {}, "cdonline: a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT", kWayOn},
            Scenario{"DiscMissing", WithDatabase(WithoutDiscSeven), "", "", 1,
                     Rows({{5, "Offline CD # 7 doesn't exist! Aborting!"}}), 8,
                     FilesAfter::kUnchanged, false, {}, "cdonline: disc 7 is not in C:\\MWORK\\FAREA.DAT"},
            Scenario{"EmptyDatabase", WithDatabase([] { return std::vector<std::uint8_t>(); }), "",
                     "", 1, Rows({{5, "Offline CD # 7 doesn't exist! Aborting!"}}), 8,
                     FilesAfter::kCreatedEmpty, false, {}, "cdonline: disc 7 is not in C:\\MWORK\\FAREA.DAT"},
            Scenario{
                "MissingDatabase",
                [](Job& job) {
                  MakeDirectory(job.Work());
                  return std::string();
                },
                "", "", 1, Rows({{5, "Offline CD # 7 doesn't exist! Aborting!"}}), 8,
                FilesAfter::kCreatedEmpty, false, {}, "cdonline: disc 7 is not in C:\\MWORK\\FAREA.DAT"},
            Scenario{"MissingWorkDirectory", [](Job&) { return std::string(); }, "", "", 76,
                     Rows({{5, "Checking FAREA.DAT to see if there is already an online CD..."},
                           {7, "Please wait..."},
                           {9, "Error 76 at pgm-ctr: 65538"}}),
                     9, FilesAfter::kNoWorkDirectory, false, {}, "cdonline: error 76 (path not found) at 65538: opening C:\\MWORK\\FAREA.DAT"},
            Scenario{"NoComspec",
                     WithDatabase(DiscsAllOffline),
                     "",
                     "",
                     5,
                     Plus(kBackupScreen, 14, "Error 5 at pgm-ctr: 10"),
                     14,
                     FilesAfter::kUnchanged,
                     false,
                     {{"COMSPEC", ""}}, 
                     "cdonline: error 5 (no COMSPEC) at 10: finding the command interpreter"},
            Scenario{"ComspecNamesAMissingFile",
                     WithDatabase(DiscsAllOffline),
                     "",
                     "",
                     53,
                     Plus(kBackupScreen, 14, "Error 53 at pgm-ctr: 11"),
                     14,
                     FilesAfter::kUnchanged,
                     false,
                     {{"COMSPEC", "C:\\COMMAND.COM"}}, 
                     "cdonline: error 53 (file not found) at 11: starting the command interpreter COMSPEC=C:\\COMMAND.COM; "},
            // The copy cannot be made, but an exact backup is there already: the run goes
            // on to the first write.
            Scenario{"ReadOnlyDatabaseWithItsBackup",
                     [](Job& job) { return job.ReadOnlyDatabase(DiscsAllOffline(), true); }, "", "",
                     75, Rows({{1, "Processing File Area # 1"}, {3, "Error 75 at pgm-ctr: 65546"}}),
                     3, FilesAfter::kUnchanged, true, {}, "cdonline: error 75 (path/file access error) at 65546",
                     {}, {}, {"; FAREA.DAT is read-only for this run", "; no record was changed; FAREA.006 is the one "
                      "from before this run (the interpreter's copy failed), the same as the "
                      "unchanged FAREA.DAT"}},
            // No backup can be made: nothing is changed.
            Scenario{"ReadOnlyDatabaseWithoutABackup",
                     [](Job& job) { return job.ReadOnlyDatabase(DiscsAllOffline(), false); }, "",
                     "", 53,
                     Plus(Plus(Plus(kBackupScreen, 13, ReadOnlyComplaint()), 14,
                               "        0 file(s) copied."),
                          16, "Error 53 at pgm-ctr: 12"),
                     16, FilesAfter::kUnchanged, false, {}, "cdonline: error 53 (file not found) at 12",
                     {}, {}, {"; no record was changed; the interpreter exited with status 1; its last lines "
                      "were \"" + ReadOnlyComplaint() + "\" and \"0 file(s) copied.\""}}),
        ::testing::Values(Mode::kPlain, Mode::kTerminal, Mode::kPiped)),
    [](const auto& param) {
      Mode mode = std::get<1>(param.param);
      return std::string(std::get<0>(param.param).name) +
             (mode == Mode::kPlain ? "Plain" : mode == Mode::kTerminal ? "Terminal" : "Piped");
    });

class Rerun : public ::testing::TestWithParam<Mode> {};

// The first run puts disc 7 online, so the second meets an online disc and asks; after a yes it
// finds no offline disc 7 left and ends with status 1.
TEST_P(Rerun, SecondRunWithTheSameNumberAsksAndFindsNoDisc) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  std::vector<std::string> arguments = {CdonlineProgram(), "C:", "7"};
  ASSERT_EQ(RunPlain(arguments, environment).exitStatus, 0);
  // Taken between the two runs, since the second must leave the file as the first made it.
  std::vector<std::uint8_t> afterFirst = ReadBytes(dir / "MWORK/FAREA.DAT");
  std::vector<std::string> finalScreen = Rows({{5, "Offline CD # 7 doesn't exist! Aborting!"}});
  if (GetParam() == Mode::kPlain) {
    PlainRun run = RunPlain(arguments, environment, "y");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find("Continue to put Offline CD # 7 online, anyway?"), std::string::npos);
    // The text stands on row 5 and the cursor ends on row 8, hence three newlines.
    EXPECT_TRUE(run.output.ends_with("Offline CD # 7 doesn't exist! Aborting!\n\n\n"));
  } else {
    TmuxSession terminal(80, 25, arguments, environment);
    ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
    terminal.SendKeys("y");
    ASSERT_EQ(terminal.WaitForExit(), 1);
    // The run's screen, then its line on standard error on the row where the cursor stood.
    finalScreen.resize(7);
    std::vector<std::string> screen = terminal.Screen();
    // Only the first seven rows are compared as a whole. Row 8, at index 7, holds the line from
    // standard error, of which only the start is checked.
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 7), finalScreen);
    EXPECT_EQ(screen[7].rfind("cdonline: disc 7 is not in C:\\MWORK\\FAREA.DAT", 0), 0U);
  }
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), afterFirst);
}

INSTANTIATE_TEST_SUITE_P(Modes, Rerun, ::testing::Values(Mode::kPlain, Mode::kTerminal));

TEST(NarrowTerminal, LongAnnouncementWrapsAtForty) {
  ScratchDir dir;
  WriteDatabase(dir.path(), WithoutDiscSeven());
  TmuxSession terminal(40, 12, {CdonlineProgram(), "C:", "7"}, JobEnvironment(dir.path()));
  ASSERT_EQ(terminal.WaitForExit(), 1);
  // "Offline CD #" (12), " 7 " (3), then 24 characters that still fit in a row of 40. The
  // line on standard error follows from row 8.
  std::vector<std::string> expected = Rows({{5, "Offline CD # 7 doesn't exist! Aborting!"}});
  // Rows 6 and 7 must be blank. What follows from row 8 on wraps at this width and is left out of
  // the comparison.
  expected.resize(7);
  std::vector<std::string> screen = terminal.Screen();
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 7), expected);
}

// A piece longer than a row breaks at column 40: 61 characters give 40 and 21, and 41 give 40 and
// 1. A piece that starts within a row and does not fit moves down whole: "Continue to put Offline
// CD #" and " 7 " take 28 + 3 = 31 columns, and the 15 of "online, anyway?" would make 46.
TEST(NarrowTerminal, TextThatDoesNotFitMovesToTheNextRow) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  TmuxSession terminal(40, 12, {CdonlineProgram(), "C:", "7"}, JobEnvironment(dir.path()));
  ASSERT_TRUE(terminal.WaitForText("anyway?"));
  // The 61-character announcement wraps; "online, anyway?" no longer fits behind " 7 ".
  std::vector<std::string> expected = {"Checking FAREA.DAT to see if there is al",
                                       "ready an online CD...",
                                       "",
                                       "Please wait...",
                                       "",
                                       "",
                                       "There is already an online CD-ROM disc..",
                                       ".",
                                       "",
                                       "Continue to put Offline CD # 7",
                                       "online, anyway?",
                                       ""};
  // The window has 12 rows and all of them are compared, so nothing may have scrolled.
  EXPECT_EQ(terminal.Screen(), expected);
  terminal.SendKeys("n");
  ASSERT_EQ(terminal.WaitForExit(), 1);
}

// A TERM with no terminfo entry is named, and the run goes on in plain mode on the terminal,
// its answer one key without Enter.
TEST(TerminalWithoutAnEntry, IsNamedAndTheRunTakesOneKeyInPlainMode) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  TmuxSession terminal(
      80, 25, {"/bin/sh", "-c", "TERM=no-such-terminal exec \"$0\" C: 7", CdonlineProgram()},
      JobEnvironment(dir.path()));
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  std::vector<std::string> screen = terminal.Screen();
  std::string note = screen[0] + screen[1];  // the terminal wraps it at 80 columns
  EXPECT_EQ(note.rfind("cdonline: TERM=no-such-terminal has no terminfo entry, so the run is in "
                       "plain mode",
                       0),
            0U)
      << note;
  terminal.SendKeys("y");
  ASSERT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscSevenOnline(DiscsWithOneOnline()));
}

TEST(TypeAhead, YTypedWhileTheFirstPassRunsDoesNotAnswerTheQuestion) {
  ScratchDir dir;
  std::vector<std::uint8_t> bytes = DiscsWithOneOnline();
  WriteDatabase(dir.path(), bytes);
  // The first pass's first read is held until the key has reached the terminal, so the key is
  // sure to be typed while that pass runs: after the program has started, before the question.
  Hold firstPass("pread:2:hold", "cdonline");
  // Declared after the hold and so destroyed before it: if an assertion ends the test early, the
  // tmux server is shut down before the hold's directory is removed.
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "7"},
                       firstPass.Environment(JobEnvironment(dir.path())));
  ASSERT_TRUE(terminal.WaitForText("Please wait..."));  // the held pass has begun
  ASSERT_TRUE(firstPass.WaitUntilHeld());
  terminal.SendKeys("y");
  // The end of send-keys alone does not show that the key has arrived. Bytes waiting on the
  // terminal do, and they also show that the program has not read them yet.
  ASSERT_TRUE(WaitUntil([&] { return WaitingInput(terminal.PaneTty()) > 0; }));
  firstPass.Release();
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  // A run that took the early y would already be past the question and would end with another
  // status than 1.
  terminal.SendKeys("n");
  ASSERT_EQ(terminal.WaitForExit(), 1);
  // The backup is made only after a yes, so its absence shows that the y was dropped.
  EXPECT_FALSE(FileExists(dir / "MWORK/FAREA.006")) << "the early y answered the question";
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), bytes);
}

class Signal : public ::testing::TestWithParam<int> {};

TEST_P(Signal, AtTheQuestionEndsTheRunWithTheTerminalRestored) {
  ScratchDir dir;
  std::vector<std::uint8_t> bytes = DiscsWithOneOnline();
  WriteDatabase(dir.path(), bytes);
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  // A sanitizer's own handler would keep SIGSEGV.
  environment["ASAN_OPTIONS"] = "handle_segv=0";
  environment["TSAN_OPTIONS"] = "handle_segv=0";
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "7"}, environment);
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  ASSERT_EQ(kill(terminal.ProgramPid(), GetParam()), 0);
  EXPECT_EQ(terminal.WaitForExit(), 128 + GetParam());
  std::istringstream mode(terminal.TerminalModeAfterExit());
  std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
  for (const char* setting : {"echo", "icanon", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(settings.count(setting), 1U) << setting;
  }
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), bytes);
}

// Every signal whose default ends the program, a fault among them.
INSTANTIATE_TEST_SUITE_P(EndingSignals, Signal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                           SIGVTALRM, SIGSEGV),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

// Both signals arrive at the question and the y afterwards must still be taken. Had one of them
// ended the program, the status would be 130 (SIGINT) or 131 (SIGQUIT) instead of 0.
TEST(Signal, InterruptAndQuitDoNotStopTheRun) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "7"}, JobEnvironment(dir.path()));
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  kill(terminal.ProgramPid(), SIGINT);
  kill(terminal.ProgramPid(), SIGQUIT);
  terminal.SendKeys("y");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_TRUE(FileExists(dir / "MWORK/FAREA.006"));
}

TEST(Announcement, ShowsWhileTheFirstPassRuns) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  // The first pass's first read is held until the screen has been looked at.
  Hold firstPass("pread:2:hold", "cdonline");
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "7"},
                       firstPass.Environment(JobEnvironment(dir.path())));
  // Waiting for the hold first makes sure that the pass has begun and cannot end while the screen
  // is being looked at.
  ASSERT_TRUE(firstPass.WaitUntilHeld());
  // This screen is cleared right after the pass: it shows only if it was sent before the pass.
  ASSERT_TRUE(terminal.WaitForText("to see if there is already an online CD..."));
  // Index 6 is row 7, as rows count from 1 and the vector from 0.
  EXPECT_EQ(terminal.Screen()[6], "Please wait...");
  firstPass.Release();
  EXPECT_EQ(terminal.WaitForExit(), 0) << "the run still ends";
  EXPECT_TRUE(FileExists(dir / "MWORK/FAREA.006"));
}

// The interpreter gets the terminal in its normal mode, and its output starts where the
// utility's output stands.
TEST(Interpreter, RunsOnTheTerminalInItsNormalModeBelowTheAnnouncement) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  std::string script = dir / "interpreter.sh";
  // The script stands in for the interpreter. It notes the terminal's mode and its first two
  // arguments, prints a text without a newline, then waits for the file `go`, at most 500 times
  // 0.02 s or 10 s, so that a failed test leaves no endless loop. Last it makes the copy itself,
  // without which the run would not go on to its updates.
  std::string text = "#!/bin/sh\nstty -a > " + (dir / "mode") + "\nprintf '%s\\n' \"$1 $2\" > " +
                     (dir / "arguments") + "\nprintf 'interpreter here'\n" + "i=0; while [ ! -e " +
                     (dir / "go") + " ] && [ $i -lt 500 ]; do " + "sleep 0.02; i=$((i+1)); done\n" +
                     "cp " + (dir / "MWORK/FAREA.DAT") + " " + (dir / "MWORK/FAREA.006") + "\n";
  WriteBytes(script, {text.begin(), text.end()});
  // COMSPEC is started as a program, so the script needs execute permission.
  chmod(script.c_str(), 0755);
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  environment["COMSPEC"] = script;
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "7"}, environment);
  // The script is now waiting for `go`, so the screen stays as it is while the rows are checked;
  // after the copy the run clears it.
  ASSERT_TRUE(terminal.WaitForText("interpreter here"));
  std::vector<std::string> screen = terminal.Screen();
  EXPECT_EQ(screen[9], "Backing up FAREA.DAT to FAREA.006...");
  EXPECT_EQ(screen[11], "Please wait...");
  // Row 13 is directly below the last row of the announcement, so the interpreter's output starts
  // there without a blank row between.
  EXPECT_EQ(screen[12], "interpreter here");
  // The existence of the file is enough to end the script's wait, so it is written empty.
  WriteBytes(dir / "go", {});
  ASSERT_EQ(terminal.WaitForExit(), 0);
  std::vector<std::uint8_t> arguments = ReadBytes(dir / "arguments");
  // The script printed only $1 and $2. The full command therefore arrived as one argument after
  // /C; split at its blanks, $2 would have been just "copy".
  EXPECT_EQ(std::string(arguments.begin(), arguments.end()),
            "/C copy C:\\mwork\\farea.dat C:\\mwork\\farea.006\n");
  std::vector<std::uint8_t> modeBytes = ReadBytes(dir / "mode");
  std::istringstream mode(std::string(modeBytes.begin(), modeBytes.end()));
  std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
  // The same reading of stty as in the Signal test, but taken by the interpreter while the run is
  // still under way.
  for (const char* setting : {"echo", "icanon", "isig", "opost"}) {
    EXPECT_EQ(settings.count(setting), 1U) << setting;
  }
  EXPECT_EQ(terminal.Screen()[0], "Processing File Area # 1") << "the screen is cleared after";
}

}  // namespace
}  // namespace cdonline::testing
