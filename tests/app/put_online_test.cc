/*
 * Plays whole runs of the put-online program against an in-memory machine and compares what each
 * leaves behind with a copy of the database made beforehand. A test lays down the records, scripts
 * what the keyboard, the interpreter or the file calls will do, and then hands Run a command line
 * such as "C: 7", so the script must be in place before Run. The run reads the records once, asks
 * if a CD is already online, has the interpreter copy the database, and writes the disc's records
 * in a second pass. Several tests stop it between two of these steps and check that nothing later
 * happened.
 */
#include "app/put_online.h"
#include "app/procedure_steps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/case_name.h"

#include "app/end_text.h"
#include "areadb/area_accessors.h"
#include "areadb/area_record.h"
#include "platform/files/environment.h"
#include "platform/files/user_names.h"
#include "tests/support/run_harness.h"

namespace cdonline {
namespace {

using testing::Database;
using testing::DiscsAllOffline;
using testing::DiscsWithOneOnline;
using testing::Harness;
using testing::kBackupFile;
using testing::kDataFile;
using testing::LocalArea;
using testing::OfflineCdArea;
using testing::OnlineCdArea;
using testing::PutOnline;
using testing::RecordOf;

// Rows are given by their number on the screen, counted from 1, so {5, "text"} lands at index 4.
// Rows not named stay empty, which makes a comparison with the whole screen also prove that
// nothing else was shown. A row outside 1 to 25 would index past the vector.
std::vector<std::string> ScreenOf(std::initializer_list<std::pair<int, std::string>> rows) {
  std::vector<std::string> screen(25);
  for (const auto& [row, text] : rows) screen[static_cast<size_t>(row - 1)] = text;
  return screen;
}

TEST(PutCdOnline, UpdatesEveryAreaOfTheDiscAndNothingElse) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  // Bytes no accessor touches must travel unchanged: fill the reserved part of the disc's
  // first record with noise, and set flags 5..79 and bytes after a text's NUL.
  for (size_t i = kReserved.offset; i < kAreaRecordLength; ++i)
    before[i] = static_cast<std::uint8_t>(i * 7);
  // 0xE0 sets the top three bits of the first flag byte, flags 5 to 7. Flag 79 lies in byte 79 / 8
  // = 9, so the next line puts noise at the far end of the same field.
  before[kFlagBits.offset] |= 0xE0;
  before[kFlagBits.offset + 9] = 0x5A;
  before[20] = 'Z';
  harness.AddDatabase(before);

  RunEnded end = harness.Run("C: 7");

  EXPECT_FALSE(end.IsFailure());
  EXPECT_EQ(harness.exitStatus, 0);
  const std::vector<std::uint8_t>& after = harness.files.Bytes(kDataFile);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(RecordOf(after, 1), PutOnline(RecordOf(before, 1)));
  EXPECT_EQ(RecordOf(after, 2), RecordOf(before, 2));
  EXPECT_EQ(RecordOf(after, 3), PutOnline(RecordOf(before, 3)));
  // The backup equals the image from before the run, so the copy was made before the first write
  // reached the database.
  EXPECT_EQ(harness.files.Bytes(kBackupFile), before);
  // Two writes for three records: areas 1 and 3 belong to disc 7, and area 2 is not even written
  // back unchanged.
  EXPECT_EQ(harness.files.Calls(FsCall::kWriteAt), 2);
  ASSERT_EQ(harness.runner.calls.size(), 1U);
  EXPECT_EQ(harness.runner.calls[0].program, "C:\\DOS\\COMMAND.COM");
  // The copy command follows /C as one argument, with its blanks inside it, so it is the
  // interpreter that splits it into words.
  EXPECT_EQ(harness.runner.calls[0].arguments,
            (std::vector<std::string>{"/C", "copy C:\\mwork\\farea.dat C:\\mwork\\farea.006"}));
  // The messages of the first pass and of the backup are missing from this full comparison, so the
  // screen was cleared before the first progress line.
  EXPECT_EQ(harness.Rows(), ScreenOf({{1, "Processing File Area # 1"},
                                      {2, "Processing File Area # 2"},
                                      {3, "Processing File Area # 3"}}));
  EXPECT_EQ(harness.display.CursorRow(), 4);
  EXPECT_EQ(harness.files.OpenHandles(), 0);
}

TEST(PutCdOnline, AskedQuestionShowsTheWarningRows) {
  Harness harness;
  harness.AddDatabase(DiscsWithOneOnline());
  // A refusal ends the run at the question, which leaves its rows on the screen for the
  // comparison. A yes would go on to the update, whose progress lines start on a cleared screen.
  harness.keyboard.AddLaterKey({'n', 0x31});
  harness.Run("C: 7");
  EXPECT_EQ(harness.Rows(),
            ScreenOf({{5, "Checking FAREA.DAT to see if there is already an online CD..."},
                      {7, "Please wait..."},
                      {10, "There is already an online CD-ROM disc..."},
                      {12, "Continue to put Offline CD # 7 online, anyway?"}}));
  EXPECT_EQ(harness.display.CursorRow(), 13);
}

// One key at the question and whether the run goes on after it. A key is a character followed by a
// scan code, and the character is 0 for keys such as F1 that produce none.
struct AnswerCase {
  const char* name;
  Key key;
  bool continues;
};

class Answer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answer, OnlyYContinues) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsWithOneOnline();
  harness.AddDatabase(before);
  // Scripted as a key that arrives after the question is shown, because one already waiting by
  // then does not count as an answer.
  harness.keyboard.AddLaterKey(GetParam().key);
  RunEnded end = harness.Run("C: 7");
  EXPECT_FALSE(end.IsFailure());
  // Declining is a normal end and not a failure, yet it exits with 1 so that a caller can tell it
  // from a completed update.
  EXPECT_EQ(harness.exitStatus, GetParam().continues ? 0 : 1);
  if (GetParam().continues) {
    EXPECT_EQ(harness.runner.calls.size(), 1U);
    EXPECT_EQ(RecordOf(harness.files.Bytes(kDataFile), 5), PutOnline(RecordOf(before, 5)));
  } else {
    // The question comes before the backup: after a refusal the interpreter was not started and no
    // FAREA.006 exists.
    EXPECT_TRUE(harness.runner.calls.empty());
    EXPECT_EQ(harness.files.Bytes(kDataFile), before);
    EXPECT_FALSE(harness.files.Exists(kBackupFile));
    EXPECT_EQ(harness.Rows()[11], "Continue to put Offline CD # 7 online, anyway?");
    EXPECT_EQ(harness.Rows()[12], "") << "no further output";
  }
}

// The character decides, not the scan code. AltY carries the same scan code 0x15 as the two
// accepted keys but the character 0, and declines. CtrlC arrives as the plain character 0x03 and
// is a refusal like Enter or Escape.
INSTANTIATE_TEST_SUITE_P(Keys, Answer,
                         ::testing::Values(AnswerCase{"LowerY", {'y', 0x15}, true},
                                           AnswerCase{"UpperY", {'Y', 0x15}, true},
                                           AnswerCase{"N", {'n', 0x31}, false},
                                           AnswerCase{"Enter", {0x0D, 0x1C}, false},
                                           AnswerCase{"Escape", {0x1B, 0x01}, false},
                                           AnswerCase{"F1", {0, 0x3B}, false},
                                           AnswerCase{"AltY", {0, 0x15}, false},
                                           AnswerCase{"CtrlC", {0x03, 0x2E}, false}),
                         testing::CaseName());

// The waiting 'y' has to be thrown away when the question is asked, so that the later 'n' decides.
// Had the early key been taken, the interpreter would have been called and the records changed.
TEST(PutCdOnline, KeyTypedBeforeTheQuestionDoesNotAnswerIt) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsWithOneOnline();
  harness.AddDatabase(before);
  harness.keyboard.AddWaitingKey({'y', 0x15});  // typed while the first pass ran
  harness.keyboard.AddLaterKey({'n', 0x31});
  harness.Run("C: 7");
  EXPECT_TRUE(harness.runner.calls.empty());
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
}

// No key is scripted, so the wait for an answer meets the end of input. The run ends as kNoAnswer,
// a different outcome from a refusal, but with the same exit status 1 and the database untouched.
TEST(PutCdOnline, EndOfInputAtTheQuestionDeclines) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsWithOneOnline();
  harness.AddDatabase(before);
  RunEnded end = harness.Run("C: 7");
  EXPECT_FALSE(end.IsFailure());
  EXPECT_EQ(end.outcome, RunOutcome::kNoAnswer);
  EXPECT_EQ(harness.exitStatus, 1);
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
}

TEST(PutCdOnline, CdRomAreaThatIsOfflineDoesNotWarn) {
  Harness harness;
  harness.AddDatabase(DiscsAllOffline());
  harness.Run("C: 3");
  // Zero waits means the question was not asked. The single interpreter call below shows that the
  // run went on to the backup and did not end early for want of a disc 3.
  EXPECT_EQ(harness.keyboard.Waits(), 0);
  EXPECT_EQ(harness.runner.calls.size(), 1U);
}

// The first pass finds no record of disc 5, so the run ends before the backup: no interpreter call
// and no write. The message stands alone on the screen, the checking rows having been cleared
// away.
TEST(PutCdOnline, MissingDiscSaysSoAndChangesNothing) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  harness.AddDatabase(before);
  RunEnded end = harness.Run("C: 5");
  EXPECT_FALSE(end.IsFailure());
  EXPECT_EQ(harness.Rows(), ScreenOf({{5, "Offline CD # 5 doesn't exist! Aborting!"}}));
  EXPECT_EQ(harness.display.CursorRow(), 8);
  EXPECT_TRUE(harness.runner.calls.empty());
  EXPECT_EQ(harness.files.Calls(FsCall::kWriteAt), 0);
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
}

TEST(PutCdOnline, AreaOfTheDiscWithClearFlagsStillCountsAndIsUpdated) {
  Harness harness;
  // Record 1 carries the number 9 without the flags of an offline CD area. It is updated all the
  // same, since the number alone ties a record to the disc, while record 2 with another number
  // stays as it was.
  std::vector<std::uint8_t> before = Database({LocalArea(9), OfflineCdArea(2)});
  harness.AddDatabase(before);
  harness.Run("C: 9");
  EXPECT_EQ(RecordOf(harness.files.Bytes(kDataFile), 1), PutOnline(RecordOf(before, 1)));
  EXPECT_EQ(RecordOf(harness.files.Bytes(kDataFile), 2), RecordOf(before, 2));
}

// With zero records the passes have nothing to visit, and the run ends with the same message as
// for a number that no record carries. The file must still be empty afterwards.
TEST(PutCdOnline, EmptyDatabaseHasNoDisc) {
  Harness harness;
  harness.AddDatabase({});
  harness.Run("C: 7");
  EXPECT_EQ(harness.Rows()[4], "Offline CD # 7 doesn't exist! Aborting!");
  EXPECT_TRUE(harness.files.Bytes(kDataFile).empty());
}

TEST(PutCdOnline, MissingDatabaseIsCreatedEmptyAndLeftBehind) {
  Harness harness;
  // The directory exists but the file does not. Opening creates it with no records, and the run
  // then ends as for an empty database without removing it.
  harness.files.AddDirectory("C:\\MWORK");
  harness.Run("C: 7");
  EXPECT_EQ(harness.Rows()[4], "Offline CD # 7 doesn't exist! Aborting!");
  ASSERT_TRUE(harness.files.Exists(kDataFile));
  EXPECT_TRUE(harness.files.Bytes(kDataFile).empty());
}

TEST(PutCdOnline, MissingWorkDirectoryFailsAfterTheFirstAnnouncement) {
  Harness harness;
  RunEnded end = harness.Run("C: 7");
  // The error number doubles as the exit status, and it appears a third time in the report on the
  // screen.
  EXPECT_EQ(NumberOf(end.errorNumber), 76);
  EXPECT_EQ(harness.exitStatus, 76);
  EXPECT_EQ(harness.Rows()[4], "Checking FAREA.DAT to see if there is already an online CD...");
  EXPECT_EQ(harness.Rows()[6], "Please wait...");
  // The location is 65536 + 2: the multiple of 65536 names the database unit and the rest the
  // place within it. The report leaves one empty row below "Please wait...".
  EXPECT_EQ(harness.Rows()[8], "Error 76 at pgm-ctr: 65538");
  EXPECT_EQ(harness.files.Calls(FsCall::kOpen), 3) << "read-write, write-only, read-only";
  // A missing directory is not answered by creating the file, unlike a missing file in a directory
  // that is there.
  EXPECT_EQ(harness.files.Calls(FsCall::kCreate), 0);
}

TEST(PutCdOnline, TrailingPartOfARecordIsNeitherCountedNorWritten) {
  Harness harness;
  std::vector<std::uint8_t> before = Database({OfflineCdArea(7)});
  // 4096 + 100 bytes count as one record, since 4196 / 4096 rounds down to 1. The extra 100 bytes
  // must come through unchanged, and the file must not grow to a whole second record.
  before.insert(before.end(), 100, 0x77);
  harness.AddDatabase(before);
  harness.Run("C: 7");
  const std::vector<std::uint8_t>& after = harness.files.Bytes(kDataFile);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(after.begin() + 4096, after.end(), before.begin() + 4096));
  EXPECT_EQ(harness.Rows()[1], "") << "one progress line only";
}

// Runs the program twice over the same records. The inner block ends the first harness before the
// second is built, because one session at a time may be in force, and the bytes are copied out
// before that harness goes.
TEST(PutCdOnline, SecondRunWithTheSameNumberWarnsAndFindsNoDisc) {
  std::vector<std::uint8_t> afterFirst;
  {
    Harness first;
    first.AddDatabase(DiscsAllOffline());
    first.Run("C: 7");
    afterFirst = first.files.Bytes(kDataFile);
  }
  Harness second;
  second.AddDatabase(afterFirst);
  second.keyboard.AddLaterKey({'y', 0x15});
  second.Run("C: 7");
  EXPECT_EQ(second.keyboard.Waits(), 1) << "the updated areas are online CD-ROM areas now";
  // Even after the yes, no record matches any more: the first run turned the areas of disc 7 into
  // online ones, and the search is for offline ones.
  EXPECT_EQ(second.Rows()[4], "Offline CD # 7 doesn't exist! Aborting!");
}

TEST(PutCdOnline, WithoutComspecFailsWithFiveAndChangesNothing) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  harness.AddDatabase(before);
  // Variable names are matched by case, so the lower-case "comspec" does not count as COMSPEC.
  // Without an interpreter the backup cannot start, and the run ends with 5 before the runner is
  // called.
  harness.host.environment = {"comspec=C:\\DOS\\COMMAND.COM", "PATH=/bin"};
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 5);
  EXPECT_TRUE(harness.runner.calls.empty());
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
}

// What the attempt to start the interpreter returns, and the error number the run must end with.
struct StartFailure {
  DosStatus status;
  int errorNumber;
};

class InterpreterStart : public ::testing::TestWithParam<StartFailure> {};

TEST_P(InterpreterStart, FailureEndsTheRunBeforeAnyChange) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  harness.AddDatabase(before);
  // result tells whether the interpreter could be started at all. How a started one ended is set
  // through runner.end, as the copy checks further down do.
  harness.runner.result = GetParam().status;
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), GetParam().errorNumber);
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
}

// Each start code has its own error number. In the last row the code says kNone, yet the recorded
// device fault still turns the start into failure 71.
INSTANTIATE_TEST_SUITE_P(Codes, InterpreterStart,
                         ::testing::Values(StartFailure{{DosCode::kFileNotFound}, 53},
                                           StartFailure{{DosCode::kPathNotFound}, 76},
                                           StartFailure{{DosCode::kAccessDenied}, 75},
                                           StartFailure{{DosCode::kOutOfMemory}, 7},
                                           StartFailure{{DosCode::kBadFormat}, 51},
                                           StartFailure{
                                               {DosCode::kNone, DeviceFault::kDriveNotReady}, 71}));

TEST(PutCdOnline, ReadOnlyDatabaseFailsAtTheFirstWriteAfterTheBackup) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  // The second argument makes the file read-only. Opening then falls back to read access, so the
  // first pass and the backup succeed, and the refusal shows at the first write.
  harness.AddDatabase(before, true);
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 75);
  EXPECT_EQ(harness.runner.calls.size(), 1U);
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
  // The progress line appears before the write is tried, so it names area 1 although that record
  // was not changed.
  EXPECT_EQ(harness.Rows()[0], "Processing File Area # 1");
  EXPECT_EQ(harness.Rows()[2], "Error 75 at pgm-ctr: 65546");
  // Files in memory have no mode or owner to name, nor a path for the fix.
  EXPECT_TRUE(FailureExplanation("cdonline", end)
                  .ends_with("; FAREA.DAT is read-only for this run, acting as " +
                             UserName(geteuid()) +
                             "; no record was changed; FAREA.006 was replaced by this run's copy "
                             "of the unchanged FAREA.DAT"))
      << FailureExplanation("cdonline", end);
}

// What the line says of the interpreter and of FAREA.006 where the check of the copy fails:
// how the interpreter ended, what it said last where its output passed through the run, and
// FAREA.DAT written since the run read it in place of the interpreter's message.
struct CheckCase {
  const char* name;
  // Handed to the runner as the end of the interpreter. While outputSeen is not set, the line can
  // just point to the message above the report; once it is set, the line quotes lastLines.
  ProgramEnd interpreter;
  // When false, the scripted interpreter does nothing at all and the check fails for want of
  // FAREA.006.
  bool dataWrittenAfterTheCopy;
  int errorNumber;
  std::string words;  // how the line ends
};

class CopyCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CopyCheck, LineSaysHowTheInterpreterEndedAndWhatItSaid) {
  const CheckCase& c = GetParam();
  Harness harness;
  harness.AddDatabase(DiscsAllOffline());
  harness.runner.end = c.interpreter;
  // Replaces the copy that the runner makes by default. The captures are references, which holds
  // because Run calls this while the test's locals are still alive.
  harness.runner.onRun = [&harness, &c] {
    if (!c.dataWrittenAfterTheCopy) return;
    // The copy is made first, from the bytes the run read, so the check fails because of the
    // changed database and not because a backup is missing.
    harness.files.AddFile(kBackupFile, harness.files.Bytes(kDataFile));
    OpenResult data = harness.files.Open(kDataFile, FileAccess::kReadWrite);
    std::vector<std::uint8_t> changed(1, 'x');
    // One byte at offset 100 is enough: the file keeps its size, but its stamp differs from the
    // one the run saw when reading.
    harness.files.WriteAt(data.handle, 100, changed);
    harness.files.Close(data.handle);
  };
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), c.errorNumber);
  std::string line = FailureExplanation("cdonline", end);
  EXPECT_TRUE(line.ends_with(c.words)) << line;
  // The log line must carry the same words as the explanation, here with 0 records changed.
  EXPECT_NE(LogLine("cdonline", end, 0, "").find(c.words), std::string::npos);
}

// A missing copy ends with 53 whatever the interpreter's exit status was, even 0, and a database
// written in the meantime ends with 57. The rows without outputSeen refer to the message above the
// report. With it, two lines are quoted and joined by "and", one is quoted alone, and an empty
// list reads "it wrote no output". The number of the real-time signal is put together at run time
// because SIGRTMIN is not a compile-time constant under glibc.
INSTANTIATE_TEST_SUITE_P(
    Ends, CopyCheck,
    ::testing::Values(
        CheckCase{"ExitOnTheTerminal",
                  {.exitCode = 1, .lastLines = {}},
                  false,
                  53,
                  "; no record was changed; the interpreter exited with status 1; its own message "
                  "is above the report"},
        CheckCase{"SignalOnTheTerminal",
                  {.signalNumber = 25, .lastLines = {}},
                  false,
                  53,
                  "; no record was changed; the interpreter was ended by signal 25 (SIGXFSZ); its "
                  "own message is above the report"},
        // A real-time signal by its place after SIGRTMIN, as the line of a held signal says.
        CheckCase{"RealTimeSignalOnTheTerminal",
                  {.signalNumber = SIGRTMIN + 2, .lastLines = {}},
                  false,
                  53,
                  "; no record was changed; the interpreter was ended by signal " +
                      std::to_string(SIGRTMIN + 2) +
                      " (SIGRTMIN+2); its own message is above the report"},
        CheckCase{"LastLinesRelayed",
                  {.exitCode = 1,
                   .outputSeen = true,
                   .lastLines = {"Insufficient disk space", "0 file(s) copied."}},
                  false,
                  53,
                  "; no record was changed; the interpreter exited with status 1; its last lines "
                  "were \"Insufficient disk space\" and \"0 file(s) copied.\""},
        CheckCase{"NothingRelayed",
                  {.exitCode = 0, .outputSeen = true, .lastLines = {}},
                  false,
                  53,
                  "; no record was changed; the interpreter exited with status 0; it wrote no "
                  "output"},
        // Controls in what the interpreter said are escaped as every outside text is.
        CheckCase{"LastLineEscaped",
                  {.exitCode = 2, .outputSeen = true, .lastLines = {"bad\x1b name"}},
                  false,
                  53,
                  "; the interpreter exited with status 2; its last line of output was \"bad\\x1b "
                  "name\""},
        CheckCase{"DatabaseWrittenAfterTheCopy",
                  {},
                  true,
                  57,
                  "; no record was changed; the interpreter exited with status 0; FAREA.DAT was "
                  "written since the run read it (its stamp changed): another program changed it "
                  "during or after the copy; FAREA.006 was replaced by this run's copy"}),
    testing::CaseName());

TEST(PutCdOnline, InterpreterThatMakesNoCopyStopsTheRunBeforeAnyWrite) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  harness.AddDatabase(before);
  // The interpreter starts and ends normally but copies nothing. Its exit status is no proof of a
  // copy, so the run checks the backup itself before the first write.
  harness.runner.onRun = nullptr;
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 53);
  EXPECT_EQ(harness.files.Calls(FsCall::kWriteAt), 0);
  EXPECT_EQ(harness.files.Bytes(kDataFile), before);
  EXPECT_EQ(harness.Rows()[9], "Backing up FAREA.DAT to FAREA.006...");
  // A location below 65536 lies outside the database unit, unlike the 65538 of a failed opening.
  EXPECT_EQ(harness.Rows()[13], "Error 53 at pgm-ctr: 12");
  EXPECT_EQ(harness.files.OpenHandles(), 0);
}

TEST(PutCdOnline, FailureReportComesBelowWhatTheInterpreterShowed) {
  Harness harness;
  harness.AddDatabase(DiscsAllOffline());
  // The interpreter leaves the cursor at row 15, column 1. The report skips that row and starts on
  // row 16, index 15, where the run's own cursor would have put it on row 14. Setting onRun also
  // drops the copy, which is what makes the run fail.
  harness.runner.onRun = [&harness] { harness.display.cursorAfterProgram = CellPosition{15, 1}; };
  harness.Run("C: 7");
  EXPECT_EQ(harness.Rows()[13], "") << "the interpreter's row is not written over";
  EXPECT_EQ(harness.Rows()[15], "Error 53 at pgm-ctr: 12");
}

TEST(PutCdOnline, FailureInTheUpdateKeepsEarlierRecordsWrittenAndClosesTheFile) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  harness.AddDatabase(before);
  // Areas 1 and 3 are the ones written, so the second write is that of area 3, and area 1 is
  // already on disk when the fault comes.
  harness.files.Inject(FsCall::kWriteAt, 2, RecordFault(DeviceFault::kWriteFault));
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 72);
  EXPECT_EQ(RecordOf(harness.files.Bytes(kDataFile), 1), PutOnline(RecordOf(before, 1)));
  // The run's end closes it, once, after the report is shown (as main's scope ends).
  EXPECT_EQ(harness.files.OpenHandles(), 1);
  // Counted before the scope ends because the file was also closed between the passes; only the
  // difference belongs to the end of the run.
  int closes = harness.files.Calls(FsCall::kClose);
  harness.runScope.reset();
  EXPECT_EQ(harness.files.OpenHandles(), 0);
  EXPECT_EQ(harness.files.Calls(FsCall::kClose), closes + 1);
  EXPECT_EQ(harness.files.Calls(FsCall::kFlush), 1) << "the written file is flushed first";
}

TEST(PutCdOnline, DiskFullDuringTheUpdateIsSixtyOne) {
  Harness harness;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  harness.AddDatabase(before);
  // The second write, for area 3, stores 1000 of its 4096 bytes. A short count is taken as a full
  // disk even though the call reports no error.
  harness.files.Inject(FsCall::kWriteAt, 2, ShortWrite(1000));
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 61);
  EXPECT_EQ(RecordOf(harness.files.Bytes(kDataFile), 1), PutOnline(RecordOf(before, 1)));
  EXPECT_EQ(RecordOf(harness.files.Bytes(kDataFile), 2), RecordOf(before, 2));
  // The log counts the records written whole: the one cut short is not among them.
  EXPECT_EQ(RecordsChanged, 1);
  EXPECT_NE(LogLine("cdonline", end, RecordsChanged, "").find("; records changed before it: 1"),
            std::string::npos)
      << LogLine("cdonline", end, RecordsChanged, "");
}

TEST(PutCdOnline, MoreThan32767RecordsFailRightAfterTheCount) {
  Harness harness;
  // 32768 is one more than a signed 16-bit count can hold. The single read below is that of record
  // 1 at the opening, which comes before the count.
  harness.AddDatabase(std::vector<std::uint8_t>(32768 * kAreaRecordLength));
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 6);
  EXPECT_EQ(harness.files.Calls(FsCall::kReadAt), 1);
  EXPECT_EQ(harness.files.Calls(FsCall::kWriteAt), 0);
}

// A count of 32767 still fits, so the first pass reads every record, on top of the one read at the
// opening. The overflow comes when the record counter has to step past 32767, before the backup
// and the writes.
TEST(PutCdOnline, Exactly32767RecordsFailAfterTheFirstPassReadsTheLast) {
  Harness harness;
  harness.AddDatabase(std::vector<std::uint8_t>(32767 * kAreaRecordLength));
  RunEnded end = harness.Run("C: 7");
  EXPECT_EQ(NumberOf(end.errorNumber), 6);
  EXPECT_EQ(harness.files.Calls(FsCall::kReadAt), 1 + 32767);
  EXPECT_EQ(harness.files.Calls(FsCall::kWriteAt), 0);
}

}  // namespace
}  // namespace cdonline
