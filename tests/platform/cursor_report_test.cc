/*
 * Checks the cursor position answer in two steps: a table of byte strings goes straight to
 * FindCursorReport, then AskCursorPosition runs against a pseudo-terminal whose far end a second
 * thread plays. An empty request has its own test and must come back without a position.
 */
#include "platform/terminal/cursor_report.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/support/case_name.h"

namespace cdonline {
namespace {

struct ReportCase {
  const char* name;
  std::string input;
  // Empty where no complete, valid answer is in the input; row and column are then not compared.
  std::optional<CellPosition> position;
};

class CursorReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(CursorReport, FindsTheFirstCompleteAnswer) {
  std::optional<CellPosition> found = FindCursorReport(GetParam().input);
  // Ends the test on a mismatch, so the block below never reads an expected position that is not
  // there.
  ASSERT_EQ(found.has_value(), GetParam().position.has_value());
  if (found) {
    EXPECT_EQ(found->row, GetParam().position->row);
    EXPECT_EQ(found->col, GetParam().position->col);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CursorReport,
    ::testing::Values(ReportCase{"Plain", "\x1b[15;1R", CellPosition{15, 1}},
                      ReportCase{"AfterTypedKeys", "ab\x1b[A\x1b[3;80R", CellPosition{3, 80}},
                      ReportCase{"Incomplete", "\x1b[15;", std::nullopt},
                      ReportCase{"OtherSequence", "\x1b[15;1H", std::nullopt},
                      ReportCase{"ZeroRow", "\x1b[0;1R", std::nullopt},
                      ReportCase{"TooManyDigits", "\x1b[123456;1R", std::nullopt},
                      ReportCase{"Empty", "", std::nullopt}),
    testing::CaseName());

// A real pseudo-terminal in raw mode, as the display leaves it: the request is written to it,
// the answer is typed back after a key.
TEST(AskCursorPosition, ReadsTheTerminalsAnswer) {
  int controller = -1, terminal = -1;
  termios raw{};
  // Raw mode matters for the answer: line input would hold it back, as it ends in R and not in a
  // line end.
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, &raw, nullptr), 0);
  // AskCursorPosition occupies this thread until it returns, so the answer has to come from
  // another one.
  std::thread answer([controller] {
    char request[4];
    // The request ESC [ 6 n is four bytes; the answer is eight, the key x included, which must not
    // hide the report behind it.
    if (read(controller, request, sizeof request) == 4) {
      ssize_t written = write(controller, "x\x1b[7;12R", 8);
      (void)written;
    }
  });
  std::optional<CellPosition> at = AskCursorPosition(terminal, "\x1b[6n");
  // The thread uses the controller, so it has to be done before that descriptor is closed.
  answer.join();
  close(controller);
  close(terminal);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->row, 7);
  EXPECT_EQ(at->col, 12);
}

TEST(AskCursorPosition, NoRequestAsksNothing) {
  EXPECT_FALSE(AskCursorPosition(STDIN_FILENO, "").has_value());
}

}  // namespace
}  // namespace cdonline
