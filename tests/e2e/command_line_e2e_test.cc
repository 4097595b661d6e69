// The built cdonline's command-line endings, in plain mode and in a real terminal.
#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include <iterator>
#include <set>
#include <sstream>

#include "tests/e2e/programs.h"

namespace cdonline::testing {
namespace {

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> rows;  // the screen from row 1, trailing blanks removed
  int cursorRow;
  int exitStatus;
};

std::vector<std::string> MessageRows(const std::string& message) {
  return {"", "", "", "", message};
}

class CommandLineEnd : public ::testing::TestWithParam<LineCase> {};

std::vector<std::string> WithProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {CdonlineProgram()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

TEST_P(CommandLineEnd, InPlainMode) {
  const LineCase& c = GetParam();
  PlainRun run = RunPlain(WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  std::string expected;
  for (const std::string& row : c.rows) expected += row + "\n";
  for (int row = static_cast<int>(c.rows.size()) + 1; row < c.cursorRow; ++row) expected += "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitStatus, c.exitStatus);
}

TEST_P(CommandLineEnd, InATerminal) {
  const LineCase& c = GetParam();
  TmuxSession terminal(80, 25, WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(terminal.WaitForExit(), c.exitStatus);
  std::vector<std::string> screen = terminal.Screen();
  std::vector<std::string> expected = c.rows;
  expected.resize(25);
  EXPECT_EQ(screen, expected);
  if (c.exitStatus == 0) {
    EXPECT_EQ(terminal.CursorRow(), c.cursorRow);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineEnd,
    ::testing::Values(
        LineCase{"Missing", {}, MessageRows("Missing command line arguments!"), 8, 0},
        LineCase{"BlanksOnly", {"  "}, MessageRows("Missing command line arguments!"), 8, 0},
        LineCase{"NoNumber", {"C:"}, MessageRows("Invalid Offline CD number!"), 8, 0},
        LineCase{"OutOfRange", {"C:", "10000"}, MessageRows("Invalid Offline CD number!"), 8, 0},
        LineCase{"Overflow", {"C:", "40000"}, {"", "Error 6 at pgm-ctr: 1"}, 2, 6}),
    testing::CaseName());

TEST(CommandLineEnd, TerminalIsBackInItsNormalModeAfterTheRun) {
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "0"}, {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(terminal.WaitForExit(), 0);
  std::istringstream mode(terminal.TerminalModeAfterExit());
  std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
  for (const char* setting : {"echo", "icanon", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(settings.count(setting), 1U) << setting;
  }
}

TEST(CommandLineEnd, NoColourStillShowsTheSameRows) {
  TmuxSession terminal(80, 25, {CdonlineProgram()}, {{"PATH", "/usr/bin:/bin"}, {"NO_COLOR", "1"}});
  ASSERT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(terminal.Screen()[4], "Missing command line arguments!");
}

}  // namespace
}  // namespace cdonline::testing
