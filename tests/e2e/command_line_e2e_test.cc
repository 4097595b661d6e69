// The built cdonline's command-line endings, in plain mode and in a real terminal.
#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// One command line that ends early, with the ending expected of it. The plain test and the
// terminal test read the same case, so a row or a status changed here moves both expectations.
struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> rows;  // the screen from row 1, trailing blanks removed
  // Counted from 1: the row where the cursor stands after the run's own rows, before anything on
  // standard error. It may lie below the last of `rows`, and the rows between are blank.
  int cursorRow;
  int exitStatus;
  // Every line here must end in a newline: the plain test compares the bytes, and ScreenRowsOf
  // relies on it to split the text.
  std::string errors;  // standard error, whole
};

// The rows `text` takes on a screen `width` wide, from the first column of a row.
std::vector<std::string> ScreenRowsOf(const std::string& text, size_t width) {
  // `text` must end in a newline. Without one `find` gives npos, `end + 1` wraps round to 0 and
  // the loop starts over at the first line.
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // Cuts at the column, not between words, as a terminal wraps. The 83-character overflow report
    // at width 80 gives two rows, the second being "its"; a line of exactly 80 gives one. An empty
    // line would give no row at all.
    for (size_t piece = 0; piece < line.size(); piece += width) {
      rows.push_back(line.substr(piece, width));
    }
    start = end + 1;
  }
  return rows;
}

// The message stands on row 5 under four blank rows. The cases that use it put the cursor on row
// 8, so rows 6 and 7 are blank as well.
std::vector<std::string> MessageRows(const std::string& message) {
  return {"", "", "", "", message};
}

// Closes standard error in the cases that end with status 2; the overflow cases, with status 6, go
// without it. It has to stay above kMissingArguments, which is built from it when the file's
// constants are initialised in order.
const std::string kUsage = "Usage: cdonline [OPTION]... DRIVEPREFIX CDNUMBER\n";
const std::string kMissingArguments =
    "cdonline: missing command line arguments: a drive prefix and a disc number\n" + kUsage;

class CommandLineEnd : public ::testing::TestWithParam<LineCase> {};

// Each element stays one argument of its own, so {"C: 7 -x"} reaches the program as a single word
// with blanks in it, unlike {"C:", "7", "-x"}.
std::vector<std::string> WithProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {CdonlineProgram()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

TEST_P(CommandLineEnd, InPlainMode) {
  const LineCase& c = GetParam();
  PlainRun run = RunPlain(WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  // Plain output is the rows with a newline each, then one newline for each blank row above the
  // cursor. With five rows and the cursor on row 8 that adds two, for rows 6 and 7; with no rows
  // and the cursor on row 1 the output must be empty.
  std::string expected;
  for (const std::string& row : c.rows) expected += row + "\n";
  // Adds nothing where the cursor stays behind the last text: in the overflow cases, with two rows
  // and the cursor on row 2, the count starts at 3. The last row still has its newline from the
  // loop above.
  for (int row = static_cast<int>(c.rows.size()) + 1; row < c.cursorRow; ++row) expected += "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitStatus, c.exitStatus);
  EXPECT_EQ(run.errors, c.errors);
}

TEST_P(CommandLineEnd, InATerminal) {
  const LineCase& c = GetParam();
  TmuxSession terminal(80, 25, WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  // The screen is read after the exit, when nothing more can be drawn on it. A wrong status stops
  // the test here, since the rows of another ending would only add noise.
  ASSERT_EQ(terminal.WaitForExit(), c.exitStatus);
  // The lines on standard error follow the run's screen, from the first column of a row of
  // their own, and the cursor waits at the start of the row below them.
  std::vector<std::string> screen = terminal.Screen();
  std::vector<std::string> expected = c.rows;
  // True when the cursor's row holds no text, so that standard error can start on it. The size is
  // tested first because the cursor may be below the last of the rows, where the index would run
  // past the end.
  bool atRowStart = expected.size() < static_cast<size_t>(c.cursorRow) ||
                    expected[static_cast<size_t>(c.cursorRow - 1)].empty();
  // Keeps the rows above the first line of standard error. With the cursor on blank row 8, seven
  // rows stay and the errors start on row 8; in the overflow cases row 2 holds text, so two rows
  // stay and the errors start on row 3.
  expected.resize(static_cast<size_t>(atRowStart ? c.cursorRow - 1 : c.cursorRow));
  for (const std::string& row : ScreenRowsOf(c.errors, 80)) expected.push_back(row);
  // Taken before the padding below, while the size still tells where the text ends. For "Missing"
  // it is seven rows and two lines of errors, so row 10; for "Overflow" two rows and a report
  // wrapped onto two, so row 5.
  int promptRow = static_cast<int>(expected.size()) + 1;
  // Pads to the terminal's height, so the comparison also demands that the rows under the errors
  // are blank.
  expected.resize(25);
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(terminal.CursorRow(), promptRow);
  EXPECT_EQ(terminal.CursorCol(), 1);
}

// Each case runs once in plain mode and once in a terminal. The two kinds of bad number differ by
// the signed 16-bit limit of 32767: 10000 fits and is refused as out of range with status 2, while
// 40000 does not fit and ends as error 6, without the usage line.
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
                 "bits\n"},
        // An unknown option after a valid number is refused before anything is shown or read.
        LineCase{"UnknownOption",
                 {"C:", "7", "--frobnicate"},
                 {},
                 1,
                 2,
                 "cdonline: unknown option \"--frobnicate\"\n" + kUsage},
        LineCase{"UnknownOptionInOneArgument",
                 {"C: 7 -x"},
                 {},
                 1,
                 2,
                 "cdonline: unknown option \"-x\"\n" + kUsage},
        LineCase{"BundledShortOptions",
                 {"C:", "7", "-ny"},
                 {},
                 1,
                 2,
                 "cdonline: unknown option \"-ny\"\n" + kUsage},
        // The number word is never an option, and nothing after an invalid number is looked at.
        LineCase{"NumberWordLikeAnOption",
                 {"C:", "-n", "7"},
                 MessageRows("Invalid Offline CD number!"),
                 8,
                 2,
                 "cdonline: invalid offline CD number \"-n 7\": it must be 1 to 9999\n" + kUsage},
        LineCase{"OverflowThenAnUnknownWord",
                 {"C:", "99999", "--x"},
                 {"", "Error 6 at pgm-ctr: 1"},
                 2,
                 6,
                 "cdonline: error 6 (overflow) at 1: reading the disc number: it does not fit 16 "
                 "bits\n"},
        LineCase{"PrefixLikeAnOption",
                 {"-x", "C:", "7"},
                 MessageRows("Invalid Offline CD number!"),
                 8,
                 2,
                 "cdonline: invalid offline CD number \"C: 7\": it must be 1 to 9999; \"-x\" was "
                 "taken as the drive prefix: options go in front of it or after the number, and a "
                 "drive prefix that begins with - is given after -- (cdonline -- -x N)\n" +
                     kUsage}),
    testing::CaseName());

// `outputStart` is just the beginning of standard output, so the rest of the help text and the
// version number can change without touching the cases.
struct PrintCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string outputStart;
};

class PrintsAndEnds : public ::testing::TestWithParam<PrintCase> {};

// Help and version, wherever they are taken, print and end 0 with nothing read: here with no
// drive mapped and no database at all.
TEST_P(PrintsAndEnds, WithNothingRead) {
  const PrintCase& c = GetParam();
  PlainRun run = RunPlain(WithProgram(c.arguments), {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(run.exitStatus, 0);
  // A search from the end that may match only at position 0: the result is 0 exactly when the
  // output starts with the text.
  EXPECT_EQ(run.output.rfind(c.outputStart, 0), 0U) << run.output;
  EXPECT_EQ(run.errors, "");
}

// "HelpAlone" and "ShortHelp" give neither prefix nor number and still expect status 0, so help
// has to be taken before the missing arguments are reported.
INSTANTIATE_TEST_SUITE_P(
    Options, PrintsAndEnds,
    ::testing::Values(PrintCase{"HelpAlone", {"--help"}, "Usage: cdonline [OPTION]..."},
                      PrintCase{"ShortHelp", {"-h"}, "Usage: cdonline [OPTION]..."},
                      PrintCase{"HelpInFront", {"-h", "C:", "7"}, "Usage: cdonline [OPTION]..."},
                      PrintCase{"HelpAfterTheNumber", {"C:", "7", "--help"}, "Usage: cdonline"},
                      PrintCase{"VersionAfterTheNumber", {"C:", "7", "--version"}, "cdonline "}),
    testing::CaseName());

// What the options do to a run on the example database: a dry run changes nothing and starts
// no interpreter, --yes answers the question of the normal case and no other.
enum class Program { kCdonline, kCdoffline };
// The states differ in strictness: kDiscSevenOnline compares the database with exact expected
// bytes, while kChanged asks only that it differs from before. Both want the backup to hold the
// old bytes.
enum class After { kUnchanged, kDiscSevenOnline, kChanged };

// One run on a copy of the example database. `after` is not looked at when `noDatabase` is set,
// because the test returns before it compares any bytes.
struct OptionRunCase {
  const char* name;
  Program program;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string outputHas;  // a line standard output holds ("" for none at all)
  std::string errorsHas;  // what standard error holds ("" for nothing)
  After after;
  std::map<std::string, std::string> environment = {};  // changes to the job's
  bool readOnlyDatabase = false;
  bool noDatabase = false;
};

class OptionRun : public ::testing::TestWithParam<OptionRunCase> {};

TEST_P(OptionRun, ChangesWhatItSays) {
  const OptionRunCase& c = GetParam();
  ScratchDir dir;
  std::string data = dir / "MWORK/FAREA.DAT";
  std::string backup = dir / "MWORK/FAREA.006";
  // Made even when the case has no database, so that FAREA.DAT alone is missing and not its
  // directory too.
  MakeDirectory(dir / "MWORK");
  std::vector<std::uint8_t> before = ReadBytes(ExampleDatabase() + "/MWORK/FAREA.DAT");
  if (!c.noDatabase) WriteBytes(data, before);
  // Has to follow the write, which would itself need write permission on the file.
  if (c.readOnlyDatabase) chmod(data.c_str(), 0444);
  std::vector<std::string> argv = {c.program == Program::kCdonline ? CdonlineProgram()
                                                                   : CdofflineProgram()};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  // "y" waiting on standard input: a run that asks and reads it is no dry run.
  PlainRun run = RunPlain(argv, WithChanges(JobEnvironment(dir.path()), c.environment), "y");
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errors;
  if (c.outputHas.empty()) {
    EXPECT_EQ(run.output, "");
  } else {
    // The added newline ties the text to the end of a line: "online: 3" is not satisfied by
    // "online: 30". Its start is left free.
    EXPECT_NE(run.output.find(c.outputHas + "\n"), std::string::npos) << run.output;
  }
  if (c.errorsHas.empty()) {
    EXPECT_EQ(run.errors, "");
  } else {
    EXPECT_NE(run.errors.find(c.errorsHas), std::string::npos) << run.errors;
  }
  // Leaves before the switch, whose branches read FAREA.DAT and compare it with bytes that were
  // not written in this case.
  if (c.noDatabase) {
    EXPECT_FALSE(FileExists(data)) << "a dry run creates no FAREA.DAT";
    return;
  }
  // The backup is checked with the database because it shows how far the run came. Absent, the run
  // ended without making one; holding the old bytes beside a changed database, it was taken before
  // the first record was written.
  switch (c.after) {
    case After::kUnchanged:
      EXPECT_EQ(ReadBytes(data), before);
      EXPECT_FALSE(FileExists(backup)) << "no interpreter ran";
      break;
    case After::kDiscSevenOnline:
      EXPECT_EQ(ReadBytes(data), DiscSevenOnline(before));
      EXPECT_EQ(ReadBytes(backup), before);
      break;
    case After::kChanged:
      EXPECT_NE(ReadBytes(data), before);
      EXPECT_EQ(ReadBytes(backup), before);
      break;
  }
}

// Also expected in dry runs that end with 75, 5 or 53: the findings are still printed when the run
// goes on to report what would stop a real one.
const std::string kDryRunOfDiscSeven = "areas of disc 7 a run would put online: 3";

// "YesPutsOffline" takes number 12 because 7 is already in use in the example database. With 7 the
// question is the "anyway?" one, which --yes must leave unanswered: the run ends with 1 and
// changes nothing, even though a "y" is waiting on standard input.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionRun,
    ::testing::Values(OptionRunCase{"DryRunInFront",
                                    Program::kCdonline,
                                    {"--dry-run", "C:", "7"},
                                    0,
                                    kDryRunOfDiscSeven,
                                    "",
                                    After::kUnchanged},
                      OptionRunCase{"DryRunAfterTheNumber",
                                    Program::kCdonline,
                                    {"C:", "7", "-n"},
                                    0,
                                    "  record 9: Walnut Creek: graphics",
                                    "",
                                    After::kUnchanged},
                      OptionRunCase{"DryRunNamesTheOnlineAreas",
                                    Program::kCdonline,
                                    {"-n", "C: 7"},
                                    0,
                                    "  record 3: Night Owl 15: archivers",
                                    "",
                                    After::kUnchanged},
                      OptionRunCase{"DryRunOfAMissingDisc",
                                    Program::kCdonline,
                                    {"-n", "C:", "8"},
                                    1,
                                    "areas of disc 8 a run would put online: none",
                                    "disc 8 is not in",
                                    After::kUnchanged},
                      OptionRunCase{"DryRunOnAReadOnlyDatabase",
                                    Program::kCdonline,
                                    {"-n", "C:", "7"},
                                    75,
                                    kDryRunOfDiscSeven,
                                    "error 75 (path/file access error) at 65546",
                                    After::kUnchanged,
                                    {},
                                    true},
                      OptionRunCase{"DryRunWithoutComspec",
                                    Program::kCdonline,
                                    {"-n", "C:", "7"},
                                    5,
                                    kDryRunOfDiscSeven,
                                    "error 5 (no COMSPEC) at 10",
                                    After::kUnchanged,
                                    {{"COMSPEC", ""}}},
                      OptionRunCase{"DryRunWithAMissingInterpreter",
                                    Program::kCdonline,
                                    {"-n", "C:", "7"},
                                    53,
                                    kDryRunOfDiscSeven,
                                    "error 53 (file not found) at 11",
                                    After::kUnchanged,
                                    {{"COMSPEC", "/usr/bin/no-such-doscmd"}}},
                      OptionRunCase{"DryRunWithoutADatabase",
                                    Program::kCdonline,
                                    {"-n", "C:", "7"},
                                    1,
                                    "areas of disc 7 a run would put online: none",
                                    "disc 7 is not in",
                                    After::kUnchanged,
                                    {},
                                    false,
                                    true},
                      OptionRunCase{"DryRunOfCdoffline",
                                    Program::kCdoffline,
                                    {"-n", "C:", "12"},
                                    0,
                                    "online CD-ROM areas a run would put offline as disc 12: 1",
                                    "",
                                    After::kUnchanged},
                      OptionRunCase{"RefusedOptionReadsNothing",
                                    Program::kCdonline,
                                    {"C:", "7", "--frobnicate"},
                                    2,
                                    "",
                                    "unknown option \"--frobnicate\"",
                                    After::kUnchanged},
                      OptionRunCase{"YesAnswersTheQuestion",
                                    Program::kCdonline,
                                    {"--yes", "C:", "7"},
                                    0,
                                    "Continue to put Offline CD # 7 online, anyway?",
                                    "",
                                    After::kDiscSevenOnline,
                                    {}},
                      OptionRunCase{"YesInOneArgument",
                                    Program::kCdonline,
                                    {"C: 7 -y"},
                                    0,
                                    "Continue to put Offline CD # 7 online, anyway?",
                                    "",
                                    After::kDiscSevenOnline},
                      OptionRunCase{"YesPutsOffline",
                                    Program::kCdoffline,
                                    {"C:", "12", "--yes"},
                                    0,
                                    "Put them offline as Offline CD # 12 ?",
                                    "",
                                    After::kChanged},
                      OptionRunCase{"YesNeverAnswersForANumberInUse",
                                    Program::kCdoffline,
                                    {"-y", "C:", "7"},
                                    1,
                                    "Put them offline as Offline CD # 7 anyway?",
                                    "--yes does not answer whether to put more areas offline",
                                    After::kUnchanged}),
    testing::CaseName());

// In a terminal a dry run leaves the screen alone: its findings are lines from where the
// cursor stood, and the terminal keeps its mode.
TEST(OptionRun, DryRunInATerminalTakesNoScreen) {
  ScratchDir dir;
  MakeDirectory(dir / "MWORK");
  WriteBytes(dir / "MWORK/FAREA.DAT", ReadBytes(ExampleDatabase() + "/MWORK/FAREA.DAT"));
  TmuxSession terminal(80, 25, {CdonlineProgram(), "-n", "C:", "7"}, JobEnvironment(dir.path()));
  ASSERT_EQ(terminal.WaitForExit(), 0);
  std::vector<std::string> screen = terminal.Screen();
  // Row 1 of the fresh terminal must already hold the first line, which would not be so had the
  // run drawn its usual screen with blank rows on top.
  EXPECT_EQ(screen[0].rfind("cdonline --dry-run: C:\\MWORK\\FAREA.DAT", 0), 0U) << screen[0];
  EXPECT_NE(std::find(screen.begin(), screen.end(), "online CD-ROM areas: 1"), screen.end());
  std::istringstream mode(terminal.TerminalModeAfterExit());
  // Splits the mode into whole words, so a setting shown as switched off, "-echo", does not count
  // as "echo".
  std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
  EXPECT_EQ(settings.count("echo"), 1U);
  EXPECT_FALSE(FileExists(dir / "MWORK/FAREA.006"));
}

// Disc number 0 is below the lowest valid one, so the run ends with status 2 and needs no
// database. Despite the shared name this is a suite apart from the parameterised one, which is
// registered under the prefix "Lines/".
TEST(CommandLineEnd, TerminalIsBackInItsNormalModeAfterTheRun) {
  TmuxSession terminal(80, 25, {CdonlineProgram(), "C:", "0"}, {{"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(terminal.WaitForExit(), 2);
  std::istringstream mode(terminal.TerminalModeAfterExit());
  std::set<std::string> settings{std::istream_iterator<std::string>(mode), {}};
  // Echo, line-wise input, signal keys, carriage return read as newline, and output processing: a
  // program that reads single keys may switch these off, and a shell left without them would be
  // hard to use.
  for (const char* setting : {"echo", "icanon", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(settings.count(setting), 1U) << setting;
  }
}

TEST(CommandLineEnd, NoColourStillShowsTheSameRows) {
  TmuxSession terminal(80, 25, {CdonlineProgram()}, {{"PATH", "/usr/bin:/bin"}, {"NO_COLOR", "1"}});
  ASSERT_EQ(terminal.WaitForExit(), 2);
  // Index 4 is row 5, where MessageRows puts the same message for the runs without NO_COLOR.
  EXPECT_EQ(terminal.Screen()[4], "Missing command line arguments!");
}

}  // namespace
}  // namespace cdonline::testing
