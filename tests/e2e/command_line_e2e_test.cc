// The built cdonline's command-line endings, in plain mode and in a real terminal.
#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include <iterator>
#include <set>
#include <sstream>

#include "tests/e2e/programs.h"

namespace cdonline::testing {
namespace {

// One command line with the ending both tests expect of it. The rows may stop short of cursorRow,
// and the rows between them are then blank.
struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> rows;  // the screen from row 1, trailing blanks removed
  int cursorRow;
  int exitStatus;
  std::string errors;  // standard error, whole
};

// The rows `text` takes on a screen `width` wide, from the first column of a row.
std::vector<std::string> ScreenRowsOf(const std::string& text, size_t width) {
  // The text has to end in a newline, or be empty for no rows, since the step past each line
  // counts on finding one.
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // A long line is cut at exactly the width, not at a word: the 83-character overflow line at
    // width 80 gives a row of 80 characters ending in "b" and then "its". An empty line gives no
    // row.
    for (size_t piece = 0; piece < line.size(); piece += width) {
      rows.push_back(line.substr(piece, width));
    }
    start = end + 1;
  }
  return rows;
}

// The message stands on row 5, so the cases that use it have their cursor on row 8, after two more
// blank rows.
std::vector<std::string> MessageRows(const std::string& message) {
  return {"", "", "", "", message};
}

const std::string kUsage = "Usage: cdonline DRIVEPREFIX CDNUMBER\n";
const std::string kMissingArguments =
    "cdonline: missing command line arguments: a drive prefix and a disc number\n" + kUsage;

// Each case runs twice, piped and in a terminal, so one set of rows has to hold for both.
class CommandLineEnd : public ::testing::TestWithParam<LineCase> {};

std::vector<std::string> WithProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {CdonlineProgram()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

TEST_P(CommandLineEnd, InPlainMode) {
  const LineCase& c = GetParam();
  // No database is written and the environment is PATH alone, so these endings come from the
  // arguments.
  PlainRun run = RunPlain(WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  std::string expected;
  for (const std::string& row : c.rows) expected += row + "\n";
  // Blank rows down to the cursor's are bare newlines. With 5 rows and the cursor on 8, rows 6 and
  // 7 add two; with 2 rows and the cursor on 2, nothing is added.
  for (int row = static_cast<int>(c.rows.size()) + 1; row < c.cursorRow; ++row) expected += "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitStatus, c.exitStatus);
  EXPECT_EQ(run.errors, c.errors);
}

TEST_P(CommandLineEnd, InATerminal) {
  const LineCase& c = GetParam();
  TmuxSession terminal(80, 25, WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(terminal.WaitForExit(), c.exitStatus);
  // The lines on standard error follow the run's screen, from the first column of a row of
  // their own, and the cursor waits at the start of the row below them.
  std::vector<std::string> screen = terminal.Screen();
  std::vector<std::string> expected = c.rows;
  // The size is compared first, so the index is used only on a row that exists. "Missing" has 5
  // rows and its cursor on 8, a fresh row, so the errors start there; "Overflow" ends with its
  // cursor on the filled row 2, so they start on row 3.
  bool atRowStart = expected.size() < static_cast<size_t>(c.cursorRow) ||
                    expected[static_cast<size_t>(c.cursorRow - 1)].empty();
  expected.resize(static_cast<size_t>(atRowStart ? c.cursorRow - 1 : c.cursorRow));
  for (const std::string& row : ScreenRowsOf(c.errors, 80)) expected.push_back(row);
  // Taken before the padding to 25 rows, which would hide where the errors end. "Missing" puts two
  // lines on rows 8 and 9, which gives 10.
  int promptRow = static_cast<int>(expected.size()) + 1;
  expected.resize(25);
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(terminal.CursorRow(), promptRow);
  EXPECT_EQ(terminal.CursorCol(), 1);
}

// 10000 fits 16 signed bits and fails the range check with status 2 and the usage line; 40000 is
// above 32767 and ends as an overflow with status 6 and no usage line.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineEnd,
    ::testing::Values(
        LineCase{
            "Missing", {}, MessageRows("Missing command line arguments!"), 8, 2, kMissingArguments},
        LineCase{"BlanksOnly",
                 {"  "},
                 MessageRows("Missing command line arguments!"),
                 8,
                 2,
                 kMissingArguments},
        LineCase{
            "NoNumber",
            {"C:"},
            MessageRows("Invalid Offline CD number!"),
            8,
            2,
            "cdonline: no offline CD number after the drive prefix: give 1 to 9999\n" + kUsage},
        LineCase{"OutOfRange",
                 {"C:", "10000"},
                 MessageRows("Invalid Offline CD number!"),
                 8,
                 2,
                 "cdonline: invalid offline CD number \"10000\": it must be 1 to 9999\n" + kUsage},
        LineCase{"Overflow",
                 {"C:", "40000"},
                 {"", "Error 6 at pgm-ctr: 1"},
                 2,
                 6,
                 "cdonline: error 6 (overflow) at 1: reading the disc number: it does not fit 16 "
                 "bits\n"}),
    testing::CaseName());

TEST(CommandLineEnd, TerminalIsBackInItsNormalModeAfterTheRun) {
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "0"}, {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(terminal.WaitForExit(), 2);
  std::istringstream mode(terminal.TerminalModeAfterExit());
  // Whole words are compared, so a word such as "-echo" does not count as "echo".
  std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
  for (const char* setting : {"echo", "icanon", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(settings.count(setting), 1U) << setting;
  }
}

TEST(CommandLineEnd, NoColourStillShowsTheSameRows) {
  TmuxSession terminal(80, 25, {CdonlineProgram()}, {{"PATH", "/usr/bin:/bin"}, {"NO_COLOR", "1"}});
  ASSERT_EQ(terminal.WaitForExit(), 2);
  // Index 4 is row 5, where MessageRows puts the text; colours are not looked at.
  EXPECT_EQ(terminal.Screen()[4], "Missing command line arguments!");
}

}  // namespace
}  // namespace cdonline::testing
