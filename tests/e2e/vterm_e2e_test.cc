// The built cdonline on a real pseudo-terminal read by libvterm, for each terminfo entry that
// operators log in with, at 80 x 25 and at a small size: the main screens compared cell by
// cell, colours included, with the terminal's mode around a stop and a continue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <csignal>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/emulated_terminal.h"
#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

struct Size {
  int width;
  int height;
};

// A whole screen: its rows (trailing blanks removed, as many as the screen has) and where
// the cursor stands.
struct Screen {
  std::vector<std::string> rows;
  int cursorRow;
  int cursorCol;
};

Screen Rows(int height, std::initializer_list<std::pair<int, std::string>> rows, int cursorRow,
            int cursorCol) {
  Screen screen{std::vector<std::string>(static_cast<size_t>(height)), cursorRow, cursorCol};
  for (const auto& [row, text] : rows) screen.rows[static_cast<size_t>(row - 1)] = text;
  return screen;
}

// The screens by the console's rules: four line ends before a message that opens a screen,
// two between dialogue lines, a text that does not fit moved to the next row, and the
// screen scrolled at the bottom.
Screen Question(Size size) {
  if (size.width == 80) {
    return Rows(size.height,
                {{5, "Checking FAREA.DAT to see if there is already an online CD..."},
                 {7, "Please wait..."},
                 {10, "There is already an online CD-ROM disc..."},
                 {12, "Continue to put Offline CD # 7 online, anyway?"}},
                13, 1);
  }
  return Rows(size.height,
              {{1, "Checking FAREA.DAT to see if there is al"},
               {2, "ready an online CD..."},
               {4, "Please wait..."},
               {7, "There is already an online CD-ROM disc.."},
               {8, "."},
               {10, "Continue to put Offline CD # 7"},
               {11, "online, anyway?"}},
              12, 1);
}

Screen Update(Size size) {
  return Rows(size.height,
              {{1, "Processing File Area # 1"},
               {2, "Processing File Area # 2"},
               {3, "Processing File Area # 3"},
               {4, "Processing File Area # 4"},
               {5, "Processing File Area # 5"}},
              6, 1);
}

// No interpreter named: the failure report below the backup's announcement.
Screen NoInterpreter(Size size) {
  if (size.width == 80) {
    return Rows(size.height,
                {{5, "Checking to see if Offline CD # 7 exists in the files database..."},
                 {7, "Please wait..."},
                 {10, "Backing up FAREA.DAT to FAREA.006..."},
                 {12, "Please wait..."},
                 {14, "Error 5 at pgm-ctr: 10"}},
                14, 23);
  }
  return Rows(size.height,
              {{2, "Checking to see if Offline CD # 7"},
               {3, "exists in the files database..."},
               {5, "Please wait..."},
               {8, "Backing up FAREA.DAT to FAREA.006..."},
               {10, "Please wait..."},
               {12, "Error 5 at pgm-ctr: 10"}},
              12, 23);
}

const char* const kEntries[] = {"xterm",  "xterm-256color", "linux", "vt100", "vt220",
                                "screen", "tmux",           "putty", "rxvt"};
const Size kSizes[] = {{80, 25}, {40, 12}};

bool HasColours(const std::string& term) {
  // What the entry offers for light grey on black; vt100 and vt220 have no colours.
  return term != "vt100" && term != "vt220";
}

class Screens : public ::testing::TestWithParam<std::tuple<const char*, Size, bool>> {
 protected:
  void SetUp() override {
    term = std::get<0>(GetParam());
    size = std::get<1>(GetParam());
    noColour = std::get<2>(GetParam());
    if (!HasTerminfoEntry(term)) {
      GTEST_SKIP() << "no terminfo entry " << term << " on this machine (ncurses-term has it)";
    }
    environment = JobEnvironment(dir.path());
    if (noColour) environment["NO_COLOR"] = "1";
  }
  // The run's own screen: its line on standard error goes to a file, which Errors() reads.
  std::unique_ptr<EmulatedTerminal> Start(Answers answers = Answers::kAtOnce) {
    std::vector<std::string> arguments = {"/bin/sh",         "-c", "exec \"$0\" \"$@\" 2>" + errors,
                                          CdonlineProgram(), "C:", "7"};
    return std::make_unique<EmulatedTerminal>(term, size.width, size.height, arguments, environment,
                                              answers);
  }
  std::string Errors() const {
    std::vector<std::uint8_t> bytes = ReadBytes(errors);
    return {bytes.begin(), bytes.end()};
  }
  // Every cell in the run's colours: light grey on black, or the terminal's own colours
  // where there are none or NO_COLOR is set.
  std::vector<std::string> AllCells() const {
    char colour = HasColours(term) && !noColour ? '.' : 'd';
    return std::vector<std::string>(static_cast<size_t>(size.height),
                                    std::string(static_cast<size_t>(size.width), colour));
  }
  void ExpectScreen(EmulatedTerminal& terminal, const Screen& expected) const {
    EXPECT_EQ(terminal.Rows(), expected.rows);
    EXPECT_EQ(terminal.Colours(), AllCells());
    EXPECT_EQ(terminal.CursorRow(), expected.cursorRow);
    EXPECT_EQ(terminal.CursorCol(), expected.cursorCol);
    EXPECT_EQ(terminal.Received().find("$<"), std::string::npos) << "padding shown as text";
  }
  // After the run: its rows as they were, and from the cursor to the screen's end every cell
  // in the terminal's own colours, for the shell that goes on there.
  void ExpectScreenAfterTheRun(EmulatedTerminal& terminal, const Screen& expected) const {
    EXPECT_EQ(terminal.Rows(), expected.rows);
    std::vector<std::string> colours = AllCells();
    auto width = static_cast<size_t>(size.width);
    size_t from = static_cast<size_t>(expected.cursorRow - 1) * width +
                  static_cast<size_t>(expected.cursorCol - 1);
    for (size_t cell = from; cell < colours.size() * width; ++cell) {
      colours[cell / width][cell % width] = 'd';
    }
    EXPECT_EQ(terminal.Colours(), colours);
    EXPECT_EQ(terminal.CursorRow(), expected.cursorRow);
    EXPECT_EQ(terminal.CursorCol(), expected.cursorCol);
    EXPECT_EQ(terminal.Received().find("$<"), std::string::npos) << "padding shown as text";
  }
  bool ShowsScreen(EmulatedTerminal& terminal, const Screen& expected) const {
    return terminal.Rows() == expected.rows && terminal.Colours() == AllCells() &&
           terminal.CursorRow() == expected.cursorRow;
  }

  std::string term;
  Size size{};
  bool noColour = false;
  ScratchDir dir;
  std::string errors = dir / "errors";
  std::map<std::string, std::string> environment;
};

int RowOf(const std::vector<std::string>& rows, const std::string& start) {
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].rfind(start, 0) == 0) return static_cast<int>(row) + 1;
  }
  return 0;
}

bool Raw(const termios& mode) { return (mode.c_lflag & (ECHO | ICANON | ISIG)) == 0; }
bool Normal(const termios& mode) {
  return (mode.c_lflag & (ECHO | ICANON | ISIG)) == (ECHO | ICANON | ISIG) &&
         (mode.c_oflag & OPOST) != 0;
}

TEST_P(Screens, QuestionThenNo) {
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  auto terminal = Start();
  ASSERT_TRUE(terminal->WaitForText("online, anyway?"));
  ASSERT_TRUE(terminal->WaitFor([&] { return ShowsScreen(*terminal, Question(size)); }));
  ExpectScreen(*terminal, Question(size));
  EXPECT_TRUE(Raw(terminal->Mode()));
  terminal->Type("n");
  EXPECT_EQ(terminal->WaitForExit(), 1);
  ExpectScreenAfterTheRun(*terminal, Question(size));
  EXPECT_TRUE(Normal(terminal->Mode()));
  EXPECT_EQ(Errors().rfind("cdonline: a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT", 0),
            0U);
}

TEST_P(Screens, UpdateAfterYes) {
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  auto terminal = Start();
  ASSERT_TRUE(terminal->WaitForText("online, anyway?"));
  terminal->Type("y");
  EXPECT_EQ(terminal->WaitForExit(), 0);
  ExpectScreenAfterTheRun(*terminal, Update(size));
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscSevenOnline(DiscsWithOneOnline()));
}

TEST_P(Screens, FailureReport) {
  WriteDatabase(dir.path(), DiscsAllOffline());
  environment.erase("COMSPEC");
  auto terminal = Start();
  EXPECT_EQ(terminal->WaitForExit(), 5);
  ExpectScreenAfterTheRun(*terminal, NoInterpreter(size));
  EXPECT_EQ(Errors().rfind("cdonline: error 5 (no COMSPEC) at 10", 0), 0U);
}

// With standard error on the screen's own terminal, the failure's line comes after the
// report on a row of its own, from its first column, in the terminal's own colours, and what
// the shell writes next starts on a fresh row too.
TEST_P(Screens, FailureLineOnTheTerminalStartsAFreshRow) {
  WriteDatabase(dir.path(), DiscsAllOffline());
  environment.erase("COMSPEC");
  EmulatedTerminal terminal(
      term, size.width, size.height,
      {"/bin/sh", "-c", "\"$0\" \"$@\"; printf PROMPT", CdonlineProgram(), "C:", "7"}, environment);
  EXPECT_EQ(terminal.WaitForExit(), 0);  // the shell's own status
  std::vector<std::string> rows = terminal.Rows();
  int line = RowOf(rows, "cdonline: error 5 (no COMSPEC) at 10");
  ASSERT_GT(line, 1) << "no line on the terminal";
  EXPECT_EQ(rows[static_cast<size_t>(line - 2)], "Error 5 at pgm-ctr: 10");
  EXPECT_EQ(terminal.Colours()[static_cast<size_t>(line - 1)][0], 'd');
  EXPECT_EQ(RowOf(rows, "PROMPT"), terminal.CursorRow());
  EXPECT_EQ(terminal.CursorCol(), 7);
}

// Stopped at the question, continued in the background, then brought back: the terminal is
// the shell's in its normal mode until the foreground, where the question is drawn again
// and answered.
TEST_P(Screens, StopAndContinue) {
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  auto terminal = Start();
  ASSERT_TRUE(terminal->WaitFor([&] { return ShowsScreen(*terminal, Question(size)); }));
  ASSERT_TRUE(terminal->Stop());
  EXPECT_TRUE(Normal(terminal->Mode())) << "stopped in raw mode";

  ASSERT_TRUE(terminal->ContinueInBackground());
  EXPECT_TRUE(Normal(terminal->Mode())) << "raw mode taken in the background";
  ASSERT_TRUE(terminal->WaitForText("[1]+ job &"));
  EXPECT_NE(terminal->Rows(), Question(size).rows) << "redrawn over the shell";
  // A line for the shell, typed while the job runs in the background, is not the job's.
  terminal->Type("ls\r");
  ASSERT_TRUE(terminal->WaitFor([&] { return terminal->UnreadInput() == 3; }));

  terminal->ContinueInForeground();
  ASSERT_TRUE(terminal->WaitFor([&] { return ShowsScreen(*terminal, Question(size)); }))
      << "not redrawn in the foreground";
  ExpectScreen(*terminal, Question(size));
  ASSERT_TRUE(terminal->WaitFor([&] { return Raw(terminal->Mode()); }));
  terminal->Type("y");
  EXPECT_EQ(terminal->WaitForExit(), 0);
  ExpectScreenAfterTheRun(*terminal, Update(size));
  EXPECT_TRUE(Normal(terminal->Mode()));
}

INSTANTIATE_TEST_SUITE_P(Entries, Screens,
                         ::testing::Combine(::testing::ValuesIn(kEntries),
                                            ::testing::ValuesIn(kSizes), ::testing::Values(false)),
                         [](const auto& param) {
                           std::string name = std::get<0>(param.param);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name + "_" + std::to_string(std::get<1>(param.param).width) +
                                  "x" + std::to_string(std::get<1>(param.param).height);
                         });

// Without colour every cell shows the terminal's own colours, erased or written.
INSTANTIATE_TEST_SUITE_P(NoColour, Screens,
                         ::testing::Combine(::testing::Values("xterm", "screen"),
                                            ::testing::Values(Size{80, 25}),
                                            ::testing::Values(true)),
                         [](const auto& param) { return std::string(std::get<0>(param.param)); });

// The cursor query after the interpreter ran: answered in time, late, or never.
class CursorQuery : public ::testing::TestWithParam<Answers> {
 protected:
  void SetUp() override {
    WriteDatabase(dir.path(), DiscsAllOffline());
    // An interpreter that complains and copies nothing, so the backup's check fails.
    std::string script = dir / "interpreter.sh";
    std::string text =
        "#!/bin/sh\nprintf 'Access denied - C:\\\\MWORK\\\\FAREA.006\\n        0 file(s) "
        "copied.\\n'\n";
    WriteBytes(script, {text.begin(), text.end()});
    chmod(script.c_str(), 0755);
    environment = JobEnvironment(dir.path());
    environment["COMSPEC"] = script;
  }
  ScratchDir dir;
  std::map<std::string, std::string> environment;
};

TEST_P(CursorQuery, ReportStartsOnAFreshRowBelowTheInterpretersOutputAndNoAnswerIsLeft) {
  EmulatedTerminal terminal("xterm", 80, 25, {CdonlineProgram(), "C:", "7"}, environment,
                            GetParam());
  if (GetParam() == Answers::kHeld) {
    ASSERT_TRUE(terminal.WaitForText("Error"));
    ASSERT_TRUE(terminal.Answered());
    terminal.ReleaseAnswers();
  }
  if (GetParam() == Answers::kNever) {
    // Keys while the run waits once more for the answer: more than one read takes.
    ASSERT_TRUE(terminal.WaitForText("Error"));
    terminal.Type(std::string(300, 'a'));
  }
  EXPECT_GT(terminal.WaitForExit(), 0);
  std::vector<std::string> rows = terminal.Rows();
  int copied = RowOf(rows, "        0 file(s) copied.");
  int report = RowOf(rows, "Error ");
  ASSERT_GT(copied, 0) << "the interpreter's output was overwritten";
  EXPECT_EQ(rows[static_cast<size_t>(copied - 2)], "Access denied - C:\\MWORK\\FAREA.006");
  EXPECT_GT(report, copied);
  if (GetParam() == Answers::kAtOnce) {
    EXPECT_EQ(report, copied + 2);
  }
  EXPECT_EQ(terminal.UnreadInput(), 0) << "input left for the next program";
}

INSTANTIATE_TEST_SUITE_P(Answers, CursorQuery,
                         ::testing::Values(Answers::kAtOnce, Answers::kHeld, Answers::kNever),
                         [](const auto& param) {
                           return param.param == Answers::kAtOnce ? std::string("AtOnce")
                                  : param.param == Answers::kHeld ? std::string("Late")
                                                                  : std::string("Never");
                         });

// Started as `cdonline C: 7 &`: the shell keeps the terminal in its own mode until `fg`.
TEST(Background, StartedThereTheRunLeavesTheTerminalsModeUntilTheForeground) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  EmulatedTerminal terminal("xterm", 80, 25, {CdonlineProgram(), "C:", "7"},
                            JobEnvironment(dir.path()), Answers::kAtOnce, Start::kBackground);
  // Wanting the terminal, it stops itself until the foreground, as a job that reads does.
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(terminal.ProgramPid()) == 'T'; }));
  EXPECT_TRUE(Normal(terminal.Mode())) << "raw mode taken in the background";
  terminal.ContinueInForeground();
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  ASSERT_TRUE(terminal.WaitFor([&] { return Raw(terminal.Mode()); }));
  terminal.Type("n");
  EXPECT_EQ(terminal.WaitForExit(), 1);
  EXPECT_TRUE(Normal(terminal.Mode()));
}

// Ended by a signal at the question: what the shell writes next is in the terminal's own
// colours, not in the run's light grey on black, and its mode is the normal one.
class EndedBySignal : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(EndedBySignal, TheShellsNextOutputIsInTheTerminalsOwnColours) {
  const char* term = std::get<0>(GetParam());
  int signalNumber = std::get<1>(GetParam());
  if (!HasTerminfoEntry(term)) GTEST_SKIP() << "no terminfo entry " << term << " on this machine";
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsWithOneOnline());
  EmulatedTerminal terminal(term, 80, 25, {CdonlineProgram(), "C:", "7"},
                            JobEnvironment(dir.path()));
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.CursorRow() == 13; }));
  kill(terminal.ProgramPid(), signalNumber);
  EXPECT_EQ(terminal.WaitForExit(), 128 + signalNumber);
  ASSERT_TRUE(terminal.ShellPrompts());
  EXPECT_EQ(terminal.Rows()[12], "$");
  EXPECT_EQ(terminal.Colours()[12][0], 'd') << "the run's colours were left on";
  EXPECT_EQ(terminal.Colours()[11][0], '.') << "the question's row lost the run's colours";
  EXPECT_TRUE(Normal(terminal.Mode()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Combine(::testing::Values("xterm", "linux", "rxvt"),
                                            ::testing::Values(SIGTERM, SIGHUP)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param)) +
                                  (std::get<1>(param.param) == SIGTERM ? "_SIGTERM" : "_SIGHUP");
                         });

// The last write ended in the last column of a row, so the terminal holds the wrap back until
// the next character (xterm's deferred wrap): the failure report, and the shell's prompt after
// the run, each start in column 1 of a row of their own.
struct WrapCase {
  const char* name;
  int width;
  // What the interpreter writes, without a line end; nothing named: no interpreter.
  const char* interpreterOutput;
  const char* report;
  int height = 25;  // small enough, the report fills the bottom row to its last cell
};

void PrintTo(const WrapCase& wrap, std::ostream* out) { *out << wrap.name; }

class PendingWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(PendingWrap, ReportAndPromptStartOnFreshRows) {
  const WrapCase& wrap = GetParam();
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  environment.erase("COMSPEC");
  if (wrap.interpreterOutput != nullptr) {
    std::string script = dir / "interpreter.sh";
    std::string text = std::string("#!/bin/sh\nprintf '") + wrap.interpreterOutput + "'\n";
    WriteBytes(script, {text.begin(), text.end()});
    chmod(script.c_str(), 0755);
    environment["COMSPEC"] = script;
  }
  // The line on standard error goes to a file: here the screen's own rows are looked at.
  EmulatedTerminal terminal(
      "xterm", wrap.width, wrap.height,
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + (dir / "errors"), CdonlineProgram(), "C:", "7"},
      environment);
  EXPECT_GT(terminal.WaitForExit(), 0);
  std::vector<std::string> rows = terminal.Rows();
  int report = RowOf(rows, "Error ");
  ASSERT_GT(report, 1) << "no report at the start of a row";
  EXPECT_EQ(rows[static_cast<size_t>(report - 1)], wrap.report);
  if (wrap.interpreterOutput != nullptr) {
    EXPECT_EQ(rows[static_cast<size_t>(report - 2)], wrap.interpreterOutput)
        << "the report does not start on the row below the interpreter's output";
  }
  EXPECT_EQ(terminal.CursorRow(), report + 1);
  EXPECT_EQ(terminal.CursorCol(), 1) << "given back in the last column, with the wrap pending";
  ASSERT_TRUE(terminal.ShellPrompts());
  rows = terminal.Rows();
  EXPECT_EQ(rows[static_cast<size_t>(report - 1)], wrap.report) << "the prompt overwrote it";
  EXPECT_EQ(rows[static_cast<size_t>(report)], "$");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, PendingWrap,
    ::testing::Values(WrapCase{"ReportFillsItsRow", 22, nullptr, "Error 5 at pgm-ctr: 10"},
                      WrapCase{"InterpreterAndReportFillTheirRows", 23, "0 file(s) copied here..",
                               "Error 53 at pgm-ctr: 12"},
                      WrapCase{"ReportFillsTheBottomRow", 22, nullptr, "Error 5 at pgm-ctr: 10",
                               12}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cdonline::testing
