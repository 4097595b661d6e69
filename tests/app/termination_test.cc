/*
 * Checks how the end of a run becomes a report on the screen and an exit status. The fixture
 * builds a host with a chosen screen size, starts the console and clears the screen, and a test
 * then places the cursor before ReportRunEnd is called. The later tests need no screen: they catch
 * what EndRun throws and turn it into a status.
 */
#include "app/termination.h"

#include <gtest/gtest.h>

#include "app/console.h"
#include "tests/support/test_host.h"

namespace cdonline {
namespace {

class Report : public ::testing::Test {
 protected:
  // Must be called first in each test: display is null until then, and the console has to start on
  // the host made here.
  void Start(ScreenSize size) {
    test = std::make_unique<testing::TestHost>(size);
    display = &test->display;
    StartConsole();
    ClearScreen();
  }
  std::unique_ptr<testing::TestHost> test;
  MemoryDisplay* display = nullptr;
};

TEST_F(Report, AtColumnOneLeavesOneEmptyRowAndShowsNumberAndLocation) {
  Start({80, 25});
  EXPECT_EQ(ReportRunEnd({ErrorNumber::kOverflow, 65537}), 6);
  EXPECT_EQ(display->Rows()[0], "");
  EXPECT_EQ(display->Rows()[1], "Error 6 at pgm-ctr: 65537");
  EXPECT_EQ(display->CursorRow(), 2);
  // The report has 25 characters, so the cursor rests in column 26 of the same row.
  EXPECT_EQ(display->CursorCol(), 26);  // nothing follows the report
}

// Location 0 means that none is known, and the "at pgm-ctr" part is left out.
TEST_F(Report, WithoutLocationShowsTheNumberOnly) {
  Start({80, 25});
  EXPECT_EQ(ReportRunEnd({ErrorNumber::kBadFileNumber, 0}), 52);
  EXPECT_EQ(display->Rows()[1], "Error 52");
}

TEST_F(Report, AfterTextEndingNearTheRowEndStartsOnTheNextRow) {
  Start({80, 25});
  // Leaves the cursor in column 80. The report moves to the next row without the empty row it
  // leaves when starting from column 1.
  PrintText(std::string(79, 't'));
  ReportRunEnd({ErrorNumber::kDiskFull, 65548});
  EXPECT_EQ(display->Rows()[0], std::string(79, 't'));
  EXPECT_EQ(display->Rows()[1], "Error 61 at pgm-ctr: 65548");
}

TEST_F(Report, OnTheBottomRowScrollsFirst) {
  Start({80, 25});
  // Row 1 plus 24 line ends is row 25, so the report's new line has to scroll once and "last"
  // moves up to row 24.
  for (int i = 0; i < 24; ++i) EndLine();
  PrintText("last");
  ReportRunEnd({ErrorNumber::kDiskNotReady, 65538});
  EXPECT_EQ(display->Scrolls(), 1);
  EXPECT_EQ(display->Rows()[23], "last");
  EXPECT_EQ(display->Rows()[24], "Error 71 at pgm-ctr: 65538");
}

TEST_F(Report, WrapsAtTheRightEdgeWithoutMovingAPiece) {
  Start({20, 5});
  ReportRunEnd({ErrorNumber::kOverflow, 65537});
  // This piece is exactly 20 characters long with its final blank and fills the row, so the number
  // continues on the next one.
  EXPECT_EQ(display->Row(2), "Error 6 at pgm-ctr: ");
  EXPECT_EQ(display->Rows()[2], "65537");
}

TEST_F(Report, NormalEndShowsNothingAndExitsZero) {
  Start({80, 25});
  PrintText("done");
  EXPECT_EQ(ReportRunEnd({}), 0);
  EXPECT_EQ(display->Rows()[0], "done");
  EXPECT_EQ(display->Rows()[1], "");
}

TEST_F(Report, EveryEndRestoresTheCursorShapeAndFinishesTheScreen) {
  Start({80, 25});
  ReportRunEnd({});
  EXPECT_GE(display->CursorShapeRestores(), 1);
  EXPECT_TRUE(display->Finished());
}

struct OutcomeCase {
  RunOutcome outcome;
  int exitStatus;
};

class EndRunOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// A script tells the ends apart by the status alone: the put-online, an end that changed
// nothing, and a command line without a valid disc number.
TEST_P(EndRunOutcome, UnwindsWithoutFailureAndGivesItsStatus) {
  try {
    EndRun(GetParam().outcome);
  } catch (const RunEnded& end) {
    EXPECT_FALSE(end.IsFailure());
    EXPECT_EQ(end.outcome, GetParam().outcome);
    EXPECT_EQ(ExitStatusOf(end), GetParam().exitStatus);
    return;
  }
  // Reached if EndRun comes back, which it must not: it ends the run by throwing.
  FAIL() << "EndRun returned";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, EndRunOutcome,
                         ::testing::Values(OutcomeCase{RunOutcome::kPutOnline, 0},
                                           OutcomeCase{RunOutcome::kDeclined, 1},
                                           OutcomeCase{RunOutcome::kNoAnswer, 1},
                                           OutcomeCase{RunOutcome::kDiscMissing, 1},
                                           OutcomeCase{RunOutcome::kNoCommandLine, 2},
                                           OutcomeCase{RunOutcome::kInvalidNumber, 2},
                                           OutcomeCase{RunOutcome::kPutOffline, 0},
                                           OutcomeCase{RunOutcome::kNoneOnline, 1},
                                           OutcomeCase{RunOutcome::kOfflineDeclined, 1},
                                           OutcomeCase{RunOutcome::kOfflineNoAnswer, 1}));

TEST(ExitStatus, AfterAFailureIsTheErrorNumber) {
  // A failure's number wins over whatever outcome the value carries.
  EXPECT_EQ(ExitStatusOf({ErrorNumber::kPermissionDenied, 65551, "", RunOutcome::kDiscMissing}),
            70);
}

}  // namespace
}  // namespace cdonline
