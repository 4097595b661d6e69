/*
 * Checks how a command line turns into a drive prefix and a CD number, or into an early end of the
 * run. The whole-line table goes through the parser twice, once directly and once after the
 * options have been taken out, and both passes must agree. Further tables check the layers below:
 * which words count as options, how text becomes a decimal value, and how that value is rounded to
 * 16 bits. The parser leaves its results in CdNumber and DrivePrefix and reports every other
 * ending by throwing RunEnded, so the tests read those two only after a normal return.
 */
#include "app/command_line.h"
#include "app/command_options.h"
#include "app/run_outcome.h"
#include "app/text_to_number.h"

#include <gtest/gtest.h>

#include "areadb/area_file.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"

namespace cdonline {
namespace {

using testing::Harness;

// kOverflow stands for an ending that IsFailure reports. kInvalid and kMissing are the endings
// that are not failures, told apart by the message on the screen.
enum class Outcome { kAccepted, kInvalid, kMissing, kOverflow };

// One command line and how parsing it must end. For the outcomes other than kAccepted, number and
// prefix keep their defaults and are not compared.
struct LineCase {
  const char* commandLine;
  Outcome outcome;
  std::int16_t number = 0;    // for kAccepted
  const char* prefix = "C:";  // for kAccepted
};

// Runs ParseCommandLine alone and reports how it ended.
struct Parsed {
  Outcome outcome;
  // A default value when the line was accepted, since nothing was thrown then.
  RunEnded end;
};

// Turns the two ways out of ParseCommandLine, a normal return or a thrown RunEnded, into one value
// the tests can compare. The harness must exist before the call because the message is read back
// from its screen.
Parsed Parse(Harness& harness, const std::string& commandLine) {
  try {
    ParseCommandLine(commandLine);
  } catch (const RunEnded& end) {
    std::vector<std::string> rows = harness.Rows();
    // This comes before the look at the message: an overflow leaves the screen blank, and a blank
    // row 5 would otherwise be taken for kInvalid.
    if (end.IsFailure()) return {Outcome::kOverflow, end};
    // Index 4 is the fifth screen row, where a message block has its text. Any text but the
    // missing-arguments one counts as kInvalid here; the exact wording for an invalid number has
    // its own test below.
    return {rows[4] == "Missing command line arguments!" ? Outcome::kMissing : Outcome::kInvalid,
            end};
  }
  return {Outcome::kAccepted, {}};
}

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, GivesPrefixAndNumberOrEndsTheRun) {
  const LineCase& c = GetParam();
  Harness harness;
  Parsed parsed = Parse(harness, c.commandLine);
  // An assertion rather than an expectation: with the wrong outcome, the checks below would
  // compare values the parser may not have set.
  ASSERT_EQ(parsed.outcome, c.outcome) << "[" << c.commandLine << "]";
  if (c.outcome == Outcome::kAccepted) {
    EXPECT_EQ(CdNumber, c.number);
    EXPECT_EQ(DrivePrefix, c.prefix);
  }
  if (c.outcome == Outcome::kOverflow) {
    EXPECT_EQ(NumberOf(parsed.end.errorNumber), 6);
    EXPECT_NE(parsed.end.location, 0U);
    // All 25 rows must be blank, so the overflow is reported only through the thrown value.
    EXPECT_EQ(harness.Rows(), std::vector<std::string>(25)) << "no message for an overflow";
  }
  if (c.outcome == Outcome::kMissing) {
    EXPECT_EQ(parsed.end.outcome, RunOutcome::kNoCommandLine);
  }
  if (c.outcome == Outcome::kInvalid) {
    EXPECT_EQ(parsed.end.outcome, RunOutcome::kInvalidNumber);
  }
}

// No option in these lines: taking the options leaves the command line to read as it reads
// alone.
TEST_P(CommandLine, ReadsTheSameOnceTheOptionsAreTaken) {
  const LineCase& c = GetParam();
  CommandOptions options = TakeOptions(c.commandLine);
  // Lines such as "C: -5" contain a dash, yet nothing in them may be refused or taken as an
  // option.
  EXPECT_EQ(options.refused, "");
  EXPECT_FALSE(options.run.dryRun || options.run.yes || options.help || options.version);
  Harness harness;
  // The text that TakeOptions hands back is parsed, not the original line, so a change it made to
  // the prefix or the number would show up here.
  Parsed parsed = Parse(harness, options.commandText);
  ASSERT_EQ(parsed.outcome, c.outcome) << "[" << options.commandText << "]";
  if (c.outcome == Outcome::kAccepted) {
    EXPECT_EQ(CdNumber, c.number);
    EXPECT_EQ(DrivePrefix, c.prefix);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    ::testing::Values(
        LineCase{"", Outcome::kMissing}, LineCase{"     ", Outcome::kMissing},
        LineCase{"C: 5", Outcome::kAccepted, 5}, LineCase{"  C:   5  ", Outcome::kAccepted, 5},
        LineCase{"c: 7", Outcome::kAccepted, 7, "c:"},
        LineCase{"D:\\BBS 12", Outcome::kAccepted, 12, "D:\\BBS"},
        LineCase{". 3", Outcome::kAccepted, 3, "."}, LineCase{"C:", Outcome::kInvalid},
        LineCase{"C:5", Outcome::kInvalid}, LineCase{"C:\t5", Outcome::kInvalid},
        LineCase{"C: 0", Outcome::kInvalid}, LineCase{"C: 10000", Outcome::kInvalid},
        LineCase{"C: -5", Outcome::kInvalid}, LineCase{"C: abc", Outcome::kInvalid},
        LineCase{"C: 0.5", Outcome::kInvalid}, LineCase{"C: 9999.5", Outcome::kInvalid},
        LineCase{"C: &HFFFF", Outcome::kInvalid}, LineCase{"C: 0x10", Outcome::kInvalid},
        LineCase{"C: 32767", Outcome::kInvalid}, LineCase{"C: -32768", Outcome::kInvalid},
        LineCase{"C: 1", Outcome::kAccepted, 1}, LineCase{"C: 9999", Outcome::kAccepted, 9999},
        LineCase{"C: 12.5", Outcome::kAccepted, 12}, LineCase{"C: 13.5", Outcome::kAccepted, 14},
        LineCase{"C: 12.6", Outcome::kAccepted, 13}, LineCase{"C: 0.6", Outcome::kAccepted, 1},
        LineCase{"C: 9999.49", Outcome::kAccepted, 9999}, LineCase{"C: +7", Outcome::kAccepted, 7},
        LineCase{"C: 5abc", Outcome::kAccepted, 5}, LineCase{"C: 5 7", Outcome::kAccepted, 5},
        LineCase{"C: 1,000", Outcome::kAccepted, 1}, LineCase{"C: 1e3", Outcome::kAccepted, 1000},
        LineCase{"C: 5D1", Outcome::kAccepted, 50}, LineCase{"C: &H10", Outcome::kAccepted, 16},
        LineCase{"C: 99999", Outcome::kOverflow}, LineCase{"C: 32767.5", Outcome::kOverflow},
        LineCase{"C: -32769", Outcome::kOverflow}, LineCase{"C: 1E5000", Outcome::kOverflow},
        LineCase{"C: &H0FFFF", Outcome::kOverflow}, LineCase{"C: 40000", Outcome::kOverflow}));

struct OptionsCase {
  const char* name;
  const char* joined;  // the arguments joined with one blank each
  // What must be left for the parser. Options in front are cut off; those after the number stay in
  // the text, where the parser ignores them.
  const char* commandText;
  // The first unknown option after a valid number, or empty when there is none.
  const char* refused = "";
  bool dryRun = false;
  bool yes = false;
  bool help = false;
  bool version = false;
};

class Options : public ::testing::TestWithParam<OptionsCase> {};

// Compares every result of TakeOptions for each row, so a flag that is set without being asked for
// fails as well.
TEST_P(Options, AreWholeWordsInFrontOrAfterAValidNumber) {
  const OptionsCase& c = GetParam();
  CommandOptions options = TakeOptions(c.joined);
  EXPECT_EQ(options.commandText, c.commandText);
  EXPECT_EQ(options.refused, c.refused);
  EXPECT_EQ(options.run.dryRun, c.dryRun);
  EXPECT_EQ(options.run.yes, c.yes);
  EXPECT_EQ(options.help, c.help);
  EXPECT_EQ(options.version, c.version);
}

// Words are judged by position. In front, known options are removed until "--" or the first other
// word, which is the prefix. The next word is the number and never an option, so "C: --yes 7" sets
// nothing. Later words count only if the number is valid: "C: 0 --frobnicate -n" neither refuses
// the one nor obeys the other. Only blanks separate words, so in "C:\t7 --x" the prefix is "C:\t7"
// and "--x" is the number word.
INSTANTIATE_TEST_SUITE_P(
    Words, Options,
    ::testing::Values(
        OptionsCase{"DryRunInFront", "--dry-run C: 7", "C: 7", "", true},
        OptionsCase{"ShortDryRunInFront", "  -n  C: 7", "C: 7", "", true},
        OptionsCase{"BothInFront", "-y --dry-run C: 7", "C: 7", "", true, true},
        OptionsCase{"DryRunAfterTheNumber", "C: 7 --dry-run", "C: 7 --dry-run", "", true},
        OptionsCase{"YesAfterTheNumber", "C: 7 -y", "C: 7 -y", "", false, true},
        OptionsCase{"YesInOneArgument", "C:  7  --yes ", "C:  7  --yes ", "", false, true},
        OptionsCase{"HelpAlone", "-h", "", "", false, false, true},
        OptionsCase{"HelpAfterTheNumber", "C: 7 --help", "C: 7 --help", "", false, false, true},
        OptionsCase{"VersionAfterTheNumber", "C: 7 --version", "C: 7 --version", "", false, false,
                    false, true},
        OptionsCase{"DashDashEndsTheFront", "-- -n 7", "-n 7"},
        OptionsCase{"DashDashThenAnOption", "-y -- --yes 7", "--yes 7", "", false, true},
        OptionsCase{"UnknownWordInFrontIsThePrefix", "-x C: 7", "-x C: 7"},
        OptionsCase{"LongUnknownWordInFrontIsThePrefix", "--foo 7", "--foo 7"},
        OptionsCase{"DashInFrontIsThePrefix", "- 7", "- 7"},
        OptionsCase{"NumberWordIsNeverAnOption", "C: -n 7", "C: -n 7"},
        OptionsCase{"LongNumberWordIsNeverAnOption", "C: --yes 7", "C: --yes 7"},
        OptionsCase{"RestOfTheNumberWord", "C: 7--dry-run", "C: 7--dry-run"},
        OptionsCase{"RestOfTheNumberWordAfterAComma", "C: 7,-n", "C: 7,-n"},
        OptionsCase{"UnknownLongOption", "C: 7 --frobnicate", "C: 7 --frobnicate", "--frobnicate"},
        OptionsCase{"UnknownShortOption", "C: 7 -x", "C: 7 -x", "-x"},
        OptionsCase{"UpperCaseIsAnotherOption", "C: 7 -Y", "C: 7 -Y", "-Y"},
        // "-" and any ASCII letter is meant as an option, the first and last of each case too;
        // the characters beside the letters are not letters.
        OptionsCase{"FirstLowerCaseLetter", "C: 7 -a", "C: 7 -a", "-a"},
        OptionsCase{"LastLowerCaseLetter", "C: 7 -z", "C: 7 -z", "-z"},
        OptionsCase{"FirstUpperCaseLetter", "C: 7 -A", "C: 7 -A", "-A"},
        OptionsCase{"LastUpperCaseLetter", "C: 7 -Z", "C: 7 -Z", "-Z"},
        OptionsCase{"BesideTheLettersIsNoOption", "C: 7 -@ -[ -` -{ -~ -\x7f -\xc3\xa9",
                    "C: 7 -@ -[ -` -{ -~ -\x7f -\xc3\xa9"},
        OptionsCase{"NoBundling", "C: 7 -ny", "C: 7 -ny", "-ny"},
        OptionsCase{"TripleDash", "C: 7 ---", "C: 7 ---", "---"},
        OptionsCase{"FirstUnknownAfterKnown", "C: 7 -n --x --y", "C: 7 -n --x --y", "--x", true},
        OptionsCase{"DashDashEndsTheWordsAfterTheNumber", "C: 7 -- --frobnicate -n",
                    "C: 7 -- --frobnicate -n"},
        OptionsCase{"SecondNumberIgnored", "C: 5 7 -y", "C: 5 7 -y", "", false, true},
        OptionsCase{"NotOptionsAfterTheNumber", "C: 7 -5 - -.5 -&H10 +x x-y",
                    "C: 7 -5 - -.5 -&H10 +x x-y"},
        OptionsCase{"WordWithATabIsIgnored", "C: 7 --frob\t --yes\t", "C: 7 --frob\t --yes\t"},
        OptionsCase{"NumberAfterATab", "C: \t7 --yes", "C: \t7 --yes", "", false, true},
        OptionsCase{"InvalidNumberLooksNoFurther", "C: 0 --frobnicate -n", "C: 0 --frobnicate -n"},
        OptionsCase{"OverflowLooksNoFurther", "C: 99999 --x", "C: 99999 --x"},
        OptionsCase{"NoNumberLooksNoFurther", "C: --x", "C: --x"},
        OptionsCase{"PrefixWithATabIsOneWord", "C:\t7 --x", "C:\t7 --x"}),
    testing::CaseName());

// Compares the full screen, so any text outside row 5 fails too. The value Parse returns is not
// needed here.
TEST(CommandLineMessage, MissingArgumentsIsAMessageBlock) {
  Harness harness;
  Parse(harness, "");
  std::vector<std::string> expected(25);
  expected[4] = "Missing command line arguments!";
  EXPECT_EQ(harness.Rows(), expected);
  EXPECT_EQ(harness.display.CursorRow(), 8);
}

// Pins the wording that Parse does not tell apart from other messages. Zero is read without
// trouble but lies below the range.
TEST(CommandLineMessage, InvalidNumberIsAMessageBlock) {
  Harness harness;
  Parse(harness, "C: 0");
  EXPECT_EQ(harness.Rows()[4], "Invalid Offline CD number!");
  EXPECT_EQ(harness.display.CursorRow(), 8);
}

struct NumberCase {
  const char* text;
  // Written as sign, digits and power of ten: {true, 6, -2} is -0.06, and {} is the result when no
  // number can be read.
  RealNumber value;
};

class TextToNumberValue : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToNumberValue, ReadsTheExactValue) {
  EXPECT_EQ(TextToNumber(GetParam().text), GetParam().value) << "[" << GetParam().text << "]";
}

// At most 18 significant digits are kept and the rest are cut off: 1234567890123456789 becomes
// 123456789012345678 times ten. An exponent without digits is ignored and a huge one stops at
// 9999. &HFFFF wraps to -1 as a 16-bit value, but a fifth digit or a suffix, as in &H0FFFF or
// &HFFFF&, gives 65535. Likewise &HFFFFFFFF is -1, while a "?" after it gives 4294967295. A value
// that needs more than 64 bits gives {}.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToNumberValue,
    ::testing::Values(
        NumberCase{"", {}}, NumberCase{"abc", {}}, NumberCase{"-", {}}, NumberCase{".", {}},
        NumberCase{"-x", {}}, NumberCase{"- 5", {}}, NumberCase{" \t\n42", {false, 42, 0}},
        NumberCase{".6", {false, 6, -1}}, NumberCase{"5.", {false, 5, 0}},
        NumberCase{"-0.06", {true, 6, -2}}, NumberCase{"1.2.3", {false, 12, -1}},
        NumberCase{"2e", {false, 2, 0}}, NumberCase{"2E+", {false, 2, 0}},
        NumberCase{"2d-3", {false, 2, -3}}, NumberCase{"1E99999", {false, 1, 9999}},
        NumberCase{"1234567890123456789", {false, 123456789012345678, 1}},
        NumberCase{"1.234567890123456789", {false, 123456789012345678, -17}},
        NumberCase{"&HFFFF", {true, 1, 0}}, NumberCase{"&H8000", {true, 32768, 0}},
        NumberCase{"&HFFFF&", {false, 0xFFFF, 0}}, NumberCase{"&HFFFF?", {false, 0xFFFF, 0}},
        NumberCase{"&H0FFFF", {false, 0xFFFF, 0}}, NumberCase{"&HFFFFFFFF", {true, 1, 0}},
        NumberCase{"&HFFFFFFFF&", {true, 1, 0}}, NumberCase{"&HFFFFFFFF&&", {false, 0xFFFFFFFF, 0}},
        NumberCase{"&hffffffff?", {false, 0xFFFFFFFF, 0}},
        NumberCase{"&H1FFFFFFFF", {false, 0x1FFFFFFFF, 0}}, NumberCase{"&H10000000000000000", {}},
        NumberCase{"&O17", {false, 15, 0}}, NumberCase{"&Q17", {false, 15, 0}},
        NumberCase{"&17", {false, 15, 0}}, NumberCase{"&18", {false, 1, 0}}, NumberCase{"&9", {}},
        NumberCase{"&B101", {false, 5, 0}}, NumberCase{"&B", {}}, NumberCase{"&", {}},
        NumberCase{"&HG", {}}, NumberCase{"&o177777", {true, 1, 0}}));

struct RoundCase {
  const char* text;
  // No value when the rounded number does not fit 16 signed bits.
  std::optional<std::int16_t> rounded;
};

class RoundHalfToEven : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfToEven, RoundsOnTheDecimalDigits) {
  EXPECT_EQ(RoundToInt16(TextToNumber(GetParam().text)), GetParam().rounded)
      << "[" << GetParam().text << "]";
}

// A tie goes to the even neighbour, so 12.5 gives 12 and 13.5 gives 14. The range is checked after
// rounding: -32768.5 goes to -32768 and fits, -32768.51 goes to -32769 and does not. In
// 2.500000000000000001 the final 1 is the 19th digit and is cut off, leaving a tie that gives 2;
// with one zero fewer it is kept and the result is 3. Leading zeros use up no digits, so the long
// fraction times 1E30 is still exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoundHalfToEven,
    ::testing::Values(RoundCase{"12.5", 12}, RoundCase{"13.5", 14}, RoundCase{"0.5", 0},
                      RoundCase{"-0.5", 0}, RoundCase{"-1.5", -2}, RoundCase{"9999.49", 9999},
                      RoundCase{"9999.5", 10000}, RoundCase{"9999.4999999999999999", 9999},
                      RoundCase{"2.500000000000000001", 2}, RoundCase{"2.50000000000000001", 3},
                      RoundCase{"32767.4999", 32767}, RoundCase{"32767.5", std::nullopt},
                      RoundCase{"-32768.5", -32768}, RoundCase{"-32768.51", std::nullopt},
                      RoundCase{"1E-30", 0}, RoundCase{"3E4", 30000},
                      RoundCase{"4E4", std::nullopt},
                      RoundCase{"0.000000000000000000000000000001E30", 1},
                      RoundCase{"&H7FFF", 32767}, RoundCase{"&HFFFFFFFFFFFFFFFF", std::nullopt}));

}  // namespace
}  // namespace cdonline
