// cdoffline, the first half of a disc swap, with the built programs on real files: its ends in
// plain mode and in a real terminal, the records of a swap end to end, and its faults.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <functional>

#include "areadb/area_accessors.h"
#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

enum class Mode { kPlain, kTerminal };

std::vector<std::string> Rows(std::initializer_list<std::pair<int, std::string>> rows) {
  std::vector<std::string> screen;
  for (const auto& [row, text] : rows) {
    screen.resize(std::max(screen.size(), static_cast<size_t>(row)));
    screen[static_cast<size_t>(row - 1)] = text;
  }
  return screen;
}

std::vector<std::string> Progress(int records) {
  std::vector<std::string> rows;
  for (int n = 1; n <= records; ++n) rows.push_back("Processing File Area # " + std::to_string(n));
  return rows;
}

// The record as putting it offline as disc `disc` leaves it.
AreaRecord PutOffline(AreaRecord record, std::int16_t disc) {
  SetOfflineFlag(record, 1);
  SetOfflineCdNumber(record, disc);
  return record;
}

// Two online CD-ROM areas (records 1 and 4) around an offline disc and a local area; no area
// carries disc number 7.
std::vector<std::uint8_t> TwoOnline() {
  return Database({OnlineCdArea("one"), OfflineCdArea(3, "three"), LocalArea(0, "local"),
                   OnlineCdArea("four")});
}
// One online CD-ROM area, and disc 7 offline already.
std::vector<std::uint8_t> NumberInUse() {
  return Database({OnlineCdArea("one"), OfflineCdArea(7, "seven")});
}

// `bytes` with every online CD-ROM area put offline as disc 7.
std::vector<std::uint8_t> OnlineAreasOffline(const std::vector<std::uint8_t>& bytes) {
  std::vector<AreaRecord> records;
  for (size_t n = 1; n * kAreaRecordLength <= bytes.size(); ++n) {
    AreaRecord record = RecordOf(bytes, n);
    bool online = GetCdRomFlag(record) == 1 && GetOfflineFlag(record) == 0;
    records.push_back(online ? PutOffline(record, 7) : record);
  }
  return Database(records);
}

const std::vector<std::string> kQuestion =
    Rows({{5, "Checking FAREA.DAT for online CD-ROM areas..."},
          {7, "Please wait..."},
          {10, "Online CD-ROM areas found: 2"},
          {12, "Put them offline as Offline CD # 7 ?"}});
const std::vector<std::string> kQuestionInUse =
    Rows({{5, "Checking FAREA.DAT for online CD-ROM areas..."},
          {7, "Please wait..."},
          {10, "Online CD-ROM areas found: 1"},
          {12, "Offline CD # 7 already exists in the files database..."},
          {14, "Put them offline as Offline CD # 7 anyway?"}});

struct Ending {
  const char* name;
  std::vector<std::uint8_t> (*database)();
  std::string key;         // the answer: a tmux key name, or "" where no question comes
  std::string plainInput;  // the same answer on standard input
  int exitStatus;
  std::vector<std::string> screen;  // the final screen from row 1
  int cursorRow;
  bool changed;  // the online CD-ROM areas put offline; else nothing changed and no backup
  std::string errors = {};  // how the line on standard error starts; "" for none
  std::map<std::string, std::string> environment = {};
  // On a terminal, the line of a run that changed records, whole, in place of `errors`
  // (standard error is no terminal in plain mode); {C} is the scratch directory.
  std::string done = {};
};

class Ends : public ::testing::TestWithParam<std::tuple<Ending, Mode>> {};

TEST_P(Ends, WithItsScreenFilesAndStatus) {
  const auto& [c, mode] = GetParam();
  ScratchDir dir;
  std::vector<std::uint8_t> before = c.database();
  WriteDatabase(dir.path(), before);
  std::map<std::string, std::string> environment =
      WithChanges(JobEnvironment(dir.path()), c.environment);
  std::vector<std::string> arguments = {CdofflineProgram(), "C:", "7"};
  if (mode == Mode::kPlain) {
    PlainRun run = RunPlain(arguments, environment, c.plainInput);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    std::vector<std::string> tail = c.screen;
    tail.resize(std::max(tail.size(), static_cast<size_t>(c.cursorRow - 1)));
    std::string expected;
    for (const std::string& row : tail) expected += row + "\n";
    EXPECT_TRUE(run.output.ends_with(expected)) << run.output;
    EXPECT_EQ(run.errors.rfind(c.errors, 0), 0U) << run.errors;
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "");
    }
  } else {
    TmuxSession terminal(80, 25, arguments, environment);
    if (!c.key.empty()) {
      // The question's row, whole.
      ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& row : terminal.Screen()) {
          if (row.starts_with("Put them offline") && row.ends_with("?")) return true;
        }
        return false;
      })) << "no question";
      terminal.SendKeys(c.key);
    }
    ASSERT_EQ(terminal.WaitForExit(), c.exitStatus);
    std::vector<std::string> screen = terminal.Screen();
    std::vector<std::string> expected = c.screen;
    expected.resize(25);
    std::string errors = c.errors;
    if (!c.done.empty()) {
      errors = c.done;
      for (size_t at; (at = errors.find("{C}")) != std::string::npos;) {
        errors.replace(at, 3, dir.path());
      }
      std::vector<std::string> lines = terminal.Lines();
      EXPECT_NE(std::find(lines.begin(), lines.end(), errors), lines.end()) << errors;
    }
    // The run's rows stay; a line on standard error follows from the cursor's row.
    int lineRow =
        expected[static_cast<size_t>(c.cursorRow - 1)].empty() ? c.cursorRow : c.cursorRow + 1;
    for (int row = 1; row < lineRow; ++row) {
      EXPECT_EQ(screen[static_cast<size_t>(row - 1)], expected[static_cast<size_t>(row - 1)])
          << "row " << row;
    }
    if (errors.empty()) {
      EXPECT_EQ(screen, expected);
      EXPECT_EQ(terminal.CursorRow(), c.cursorRow);
    } else {
      EXPECT_EQ(screen[static_cast<size_t>(lineRow - 1)].rfind(errors.substr(0, 80), 0), 0U)
          << screen[static_cast<size_t>(lineRow - 1)];
    }
  }
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), c.changed ? OnlineAreasOffline(before) : before);
  if (c.changed) {
    EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.006"), before);
  } else {
    EXPECT_FALSE(FileExists(dir / "MWORK/FAREA.006"));
  }
}

const char* kDeclined =
    "cdoffline: the answer to putting the online CD-ROM areas offline as disc 7 was not Y";

std::vector<std::string> NoComspecScreen() {
  std::vector<std::string> rows = kQuestion;
  rows.resize(19);
  rows[14] = "Backing up FAREA.DAT to FAREA.006...";
  rows[16] = "Please wait...";
  rows[18] = "Error 5 at pgm-ctr: 10";
  return rows;
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<Ending, Mode>>& param) {
  return std::string(std::get<0>(param.param).name) +
         (std::get<1>(param.param) == Mode::kPlain ? "Plain" : "Terminal");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ends,
    ::testing::Combine(
        ::testing::Values(
            Ending{"AnswerY",
                   TwoOnline,
                   "y",
                   "y",
                   0,
                   Progress(4),
                   5,
                   true,
                   "",
                   {},
                   "cdoffline: the online CD-ROM areas are offline as disc 7 in "
                   "C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT): 2 areas changed; FAREA.006 "
                   "beside it holds the database as it was before"},
            Ending{"AnswerN", TwoOnline, "n", "n", 1, kQuestion, 13, false, kDeclined},
            Ending{"NumberInUseAnswerUpperY",
                   NumberInUse,
                   "Y",
                   "Y",
                   0,
                   Progress(2),
                   3,
                   true,
                   "",
                   {},
                   "cdoffline: the online CD-ROM areas are offline as disc 7 in "
                   "C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT): 1 area changed; FAREA.006 "
                   "beside it holds the database as it was before"},
            Ending{"NumberInUseAnswerN", NumberInUse, "n", "n", 1, kQuestionInUse, 15, false,
                   kDeclined},
            Ending{"NoneOnline", DiscsAllOffline, "", "", 1,
                   Rows({{5, "There is no online CD-ROM disc! Nothing to put offline."}}), 8, false,
                   "cdoffline: no CD-ROM area is online in C:\\MWORK\\FAREA.DAT"},
            Ending{"NoComspec",
                   TwoOnline,
                   "y",
                   "y",
                   5,
                   NoComspecScreen(),
                   19,
                   false,
                   "cdoffline: error 5 (no COMSPEC) at 10: finding the command interpreter",
                   {{"COMSPEC", ""}}}),
        ::testing::Values(Mode::kPlain, Mode::kTerminal)),
    NameOf);

// A terminal's input never ends: the end of input is a case of plain mode alone.
INSTANTIATE_TEST_SUITE_P(
    PlainOnly, Ends,
    ::testing::Combine(::testing::Values(Ending{
                           "EndOfInput", TwoOnline, "", "", 1, kQuestion, 13, false,
                           "cdoffline: the input ended before an answer to putting the online "
                           "CD-ROM areas offline as disc 7; nothing changed"}),
                       ::testing::Values(Mode::kPlain)),
    NameOf);

// The command line as cdonline's, the usage line naming cdoffline.
TEST(CommandLine, WithoutANumberEndsWithStatusTwoAndTheUsageLine) {
  ScratchDir dir;
  WriteDatabase(dir.path(), TwoOnline());
  PlainRun run = RunPlain({CdofflineProgram(), "C:"}, JobEnvironment(dir.path()));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(run.output.ends_with("Invalid Offline CD number!\n\n\n")) << run.output;
  EXPECT_EQ(run.errors,
            "cdoffline: no offline CD number after the drive prefix: give 1 to 9999\n"
            "Usage: cdoffline [OPTION]... DRIVEPREFIX CDNUMBER\n");
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), TwoOnline());
}

// A swap's two halves on the example database, where record 3 is the only online CD-ROM area:
// with it put offline first, putting disc 7 online and then offline again as 7 gives back every
// byte.
TEST(Swap, PutOnlineThenOfflineWithTheSameNumberGivesBackTheRecords) {
  ScratchDir dir;
  std::vector<std::uint8_t> example = ReadBytes(ExampleDatabase() + "/MWORK/FAREA.DAT");
  AreaRecord three = RecordOf(example, 3);
  ASSERT_EQ(GetCdRomFlag(three), 1);
  ASSERT_EQ(GetOfflineFlag(three), 0);
  std::copy_n(PutOffline(three, 3).begin(), kAreaRecordLength,
              example.begin() + 2 * kAreaRecordLength);
  WriteDatabase(dir.path(), example);
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  ASSERT_EQ(RunPlain({CdonlineProgram(), "C:", "7"}, environment).exitStatus, 0);
  ASSERT_NE(ReadBytes(dir / "MWORK/FAREA.DAT"), example);
  PlainRun off = RunPlain({CdofflineProgram(), "C:", "7"}, environment, "y");
  EXPECT_EQ(off.exitStatus, 0) << off.errors;
  EXPECT_NE(off.output.find("Online CD-ROM areas found: 3"), std::string::npos) << off.output;
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), example);
  // What the put-offline changed, as farea shows the last run's changes.
  PlainRun changes = RunPlain({FareaProgram(), "C:", "--changes"}, environment);
  EXPECT_EQ(changes.exitStatus, 1);
  EXPECT_NE(changes.output.find("offlineFlag 0 -> 1, offlineCdNumber 0 -> 7"), std::string::npos)
      << changes.output;
  EXPECT_NE(changes.output.find("3 records differ"), std::string::npos) << changes.output;
}

// cdonline puts every record of the disc online, CD-ROM flag or not; cdoffline takes only the
// online CD-ROM areas, so such a record stays online.
TEST(Swap, RecordOfTheDiscWithoutTheCdRomFlagStaysOnline) {
  ScratchDir dir;
  AreaRecord plain = OfflineCdArea(7, "no CD-ROM flag");
  SetCdRomFlag(plain, 0);
  std::vector<std::uint8_t> before = Database({OfflineCdArea(7, "cd"), plain});
  WriteDatabase(dir.path(), before);
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  ASSERT_EQ(RunPlain({CdonlineProgram(), "C:", "7"}, environment).exitStatus, 0);
  ASSERT_EQ(RecordOf(ReadBytes(dir / "MWORK/FAREA.DAT"), 2), PutOnline(plain));
  PlainRun off = RunPlain({CdofflineProgram(), "C:", "7"}, environment, "y");
  EXPECT_EQ(off.exitStatus, 0) << off.errors;
  EXPECT_NE(off.output.find("Online CD-ROM areas found: 1"), std::string::npos) << off.output;
  std::vector<std::uint8_t> after = ReadBytes(dir / "MWORK/FAREA.DAT");
  EXPECT_EQ(RecordOf(after, 1), RecordOf(before, 1));
  EXPECT_EQ(RecordOf(after, 2), PutOnline(plain));
}

// At 40 columns the texts that do not fit in the rest of a row start on the next.
TEST(NarrowTerminal, QuestionAtFortyByTwelve) {
  ScratchDir dir;
  WriteDatabase(dir.path(), NumberInUse());
  TmuxSession terminal(40, 12, {CdofflineProgram(), "C:", "7"}, JobEnvironment(dir.path()));
  ASSERT_TRUE(terminal.WaitForText("anyway?"));
  // Sixteen rows in all, the first four scrolled away: the 46-character announcement takes
  // two, and "anyway?" no longer fits behind " 7 ".
  std::vector<std::string> expected = {"",
                                       "Please wait...",
                                       "",
                                       "",
                                       "Online CD-ROM areas found: 1",
                                       "",
                                       "Offline CD # 7",
                                       "already exists in the files database...",
                                       "",
                                       "Put them offline as Offline CD # 7",
                                       "anyway?",
                                       ""};
  EXPECT_EQ(terminal.Screen(), expected);
  terminal.SendKeys("n");
  ASSERT_EQ(terminal.WaitForExit(), 1);
}

TEST(NarrowTerminal, NoneOnlineAtFortyByTwelve) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  TmuxSession terminal(40, 12, {CdofflineProgram(), "C:", "7"}, JobEnvironment(dir.path()));
  ASSERT_EQ(terminal.WaitForExit(), 1);
  std::vector<std::string> screen = terminal.Screen();
  std::vector<std::string> expected =
      Rows({{5, "There is no online CD-ROM disc! Nothing"}, {6, "to put offline."}});
  expected.resize(8);
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 8), expected);
}

// ---- faults ----

struct Fault {
  const char* name;
  const char* fault;
  int errorNumber;
  int location;
  size_t recordsWritten;  // online CD-ROM areas put offline before the failure
};

class Faults : public ::testing::TestWithParam<Fault> {};

// Six records, online CD-ROM areas at 2, 4 and 6.
TEST_P(Faults, EndWithTheirReportAndKeepEveryRecordWhole) {
  ScratchDir dir;
  std::vector<AreaRecord> records;
  for (int n = 1; n <= 6; ++n) {
    records.push_back(n % 2 == 0 ? OnlineCdArea("online " + std::to_string(n))
                                 : OfflineCdArea(3, "three " + std::to_string(n)));
  }
  std::vector<std::uint8_t> before = Database(records);
  WriteDatabase(dir.path(), before);
  PlainRun run =
      RunPlain({CdofflineProgram(), "C:", "7"},
               WithFaults(JobEnvironment(dir.path()), GetParam().fault, "cdoffline"), "y");
  EXPECT_EQ(run.exitStatus, GetParam().errorNumber);
  std::string report = "Error " + std::to_string(GetParam().errorNumber) +
                       " at pgm-ctr: " + std::to_string(GetParam().location) + "\n";
  EXPECT_TRUE(run.output.ends_with("\n" + report)) << run.output;
  EXPECT_TRUE(run.errors.starts_with("cdoffline: error ")) << run.errors;
  std::vector<std::uint8_t> after = ReadBytes(dir / "MWORK/FAREA.DAT");
  for (size_t n = 1; n <= 6; ++n) {
    AreaRecord old = RecordOf(before, n);
    bool written = n % 2 == 0 && n / 2 <= GetParam().recordsWritten;
    EXPECT_EQ(RecordOf(after, n), written ? PutOffline(old, 7) : old) << "record " << n;
  }
}

// A request to end in the middle of the update waits until every online CD-ROM area is
// offline and the file flushed; the line says so in cdoffline's words.
TEST(HeldSignal, TermDuringTheUpdateWaitsForTheLastArea) {
  ScratchDir dir;
  std::vector<std::uint8_t> before = TwoOnline();
  WriteDatabase(dir.path(), before);
  Hold update("pwrite:1:hold", "cdoffline");
  std::string errors = dir / "errors";
  Started run = StartProgram(
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + errors, CdofflineProgram(), "C:", "7"},
      update.Environment(JobEnvironment(dir.path())), Input::kPipe);
  ASSERT_GT(run.pid, 0);
  ASSERT_EQ(write(run.input, "y", 1), 1);
  close(run.input);
  ASSERT_TRUE(update.WaitUntilHeld());
  ASSERT_EQ(kill(update.HeldPid(), SIGTERM), 0);
  update.Release();
  int status = 0;
  ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), OnlineAreasOffline(before));
  std::vector<std::uint8_t> text = ReadBytes(errors);
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "cdoffline: SIGTERM came during the update and was held until its end: the online "
            "CD-ROM areas are wholly offline as disc 7 in C:\\MWORK\\FAREA.DAT (" +
                dir.path() + "/MWORK/FAREA.DAT), flushed, and the run ended as a put-offline\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    // Reads: 1 to open, 2..7 for the one pass, then the backup's check, then the update; the
    // writes are records 2, 4 and 6.
    ::testing::Values(Fault{"ReadErrorInThePass", "pread:3:5", 72, 65543, 0},
                      Fault{"WriteErrorAtTheSecondArea", "pwrite:2:5", 72, 65547, 1},
                      Fault{"FlushFindsTheDiskFull", "fdatasync:1:28", 61, 65552, 3}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cdonline::testing
