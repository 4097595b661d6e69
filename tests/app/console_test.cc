/*
 * Checks console output, capital letters and key reading against an in-memory screen and a
 * scripted keyboard. Tests of the screen or the keys first build a TestHost, then call
 * StartConsole, and then look at what the console left in the display or took from the keyboard.
 * Most screen behaviour is held in tables: each case runs a few output steps on a cleared screen
 * and states the rows, cursor, scroll count and pending wrap that must result. One table covers
 * the program's own text, where control bytes are glyphs, and another covers the output of other
 * programs, where they move the cursor or are dropped.
 */
#include "app/console.h"

#include <gtest/gtest.h>
#include <functional>

#include <map>
#include "tests/support/case_name.h"

#include "tests/support/test_host.h"

namespace cdonline {
namespace {

using Steps = std::function<void()>;

// On a freshly cleared screen the cursor is in row 1, so EndLines(24) reaches the bottom of 25
// rows without scrolling.
void EndLines(int count) {
  for (int i = 0; i < count; ++i) EndLine();
}

// A screen size, the output steps to run on it and the state they must leave behind.
struct ScreenCase {
  const char* name;
  ScreenSize size;
  // Run after StartConsole and ClearScreen, so each case starts at row 1, column 1 of a blank
  // screen.
  Steps steps;
  std::map<int, std::string> rows;  // expected rows (trailing blanks removed); others blank
  // Both count from 1. After a row is filled exactly, the column is already 1 again.
  int cursorRow, cursorCol;
  int scrolls;
  // Set when the last cell of the bottom row has been written and the scroll it calls for is put
  // off until more output comes.
  bool pendingWrap = false;
};

class ConsoleScreen : public ::testing::TestWithParam<ScreenCase> {};

// Runs one case and compares the display's contents with the console's own idea of its cursor,
// which is read from CurrentConsoleState and not from the display.
TEST_P(ConsoleScreen, ShowsRowsCursorAndScrolls) {
  const ScreenCase& c = GetParam();
  testing::TestHost test(c.size);
  MemoryDisplay& display = test.display;
  StartConsole();
  ClearScreen();
  c.steps();
  std::vector<std::string> rows = display.Rows();
  // Goes through every row of the screen, not just those in the map, so text that lands in an
  // unexpected place fails.
  for (int row = 1; row <= c.size.height; ++row) {
    auto expected = c.rows.count(row) != 0 ? c.rows.at(row) : std::string();
    EXPECT_EQ(rows[static_cast<size_t>(row - 1)], expected) << "row " << row;
  }
  EXPECT_EQ(CurrentConsoleState().row, c.cursorRow);
  EXPECT_EQ(CurrentConsoleState().col, c.cursorCol);
  EXPECT_EQ(CurrentConsoleState().pendingWrap, c.pendingWrap);
  // Counted separately because a scroll of blank rows would not show in the contents.
  EXPECT_EQ(display.Scrolls(), c.scrolls);
}

// Leaves the cursor in column 70 of an 80-column row, with 11 cells free.
const std::string k69(69, 'x');
// Fills an 80-column row exactly.
const std::string k80(80, 'w');

// Text that does not fit in the rest of a row moves as a whole to the next row before anything is
// written. Only text longer than a full row is split at the right edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleScreen,
    ::testing::Values(ScreenCase{"FifteenBytesAtColumn70MoveToNextRow",
                                 {80, 25},
                                 [] {
                                   PrintText(k69);
                                   // 15 bytes do not fit in the 11 cells left, so all of them go
                                   // to row 2 and the cursor ends in column 16.
                                   PrintText(std::string(15, 'b'));
                                 },
                                 {{1, k69}, {2, std::string(15, 'b')}},
                                 2,
                                 16,
                                 0},
                      ScreenCase{"ElevenBytesAtColumn70FitAndEndInColumn80",
                                 {80, 25},
                                 [] {
                                   PrintText(k69);
                                   // 11 bytes fill columns 70 to 80 exactly. There is a row below,
                                   // so the cursor moves to row 2 at once and no wrap is left
                                   // pending.
                                   PrintText(std::string(11, 'b'));
                                 },
                                 {{1, k69 + std::string(11, 'b')}},
                                 2,
                                 1,
                                 0},
                      ScreenCase{"HundredBytesWrapAfterColumn80",
                                 {80, 25},
                                 [] { PrintText(std::string(100, 'h')); },
                                 {{1, std::string(80, 'h')}, {2, std::string(20, 'h')}},
                                 2,
                                 21,
                                 0},
                      ScreenCase{"EightyBytesThenEndLineLeaveAnEmptyRow",
                                 {80, 25},
                                 [] {
                                   PrintText(k80);
                                   // The full row has already moved the cursor to row 2, so this
                                   // line end leaves row 2 empty and goes on to row 3.
                                   EndLine();
                                 },
                                 {{1, k80}},
                                 3,
                                 1,
                                 0},
                      ScreenCase{"EightyBytesOnBottomRowWaitToScroll",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   // Filling the bottom row does not scroll yet; otherwise a full
                                   // last line would push the top row off the screen for nothing.
                                   PrintText(k80);
                                 },
                                 {{25, k80}},
                                 25,
                                 1,
                                 0,
                                 true},
                      ScreenCase{"NextTextAfterPendingWrapScrollsFirst",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   PrintText(k80);
                                   // The put-off scroll happens now: the full row moves up to row
                                   // 24 and "z" starts row 25.
                                   PrintText("z");
                                 },
                                 {{24, k80}, {25, "z"}},
                                 25,
                                 2,
                                 1},
                      ScreenCase{"EndLineAfterPendingWrapLeavesAnEmptyRow",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   PrintText(k80);
                                   // Scrolls twice, once for the pending wrap and once for the
                                   // line end itself, which takes the full row from 25 to 23.
                                   EndLine();
                                 },
                                 {{23, k80}},
                                 25,
                                 1,
                                 2},
                      ScreenCase{"EmptyTextKeepsPendingWrap",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   PrintText(k80);
                                   // Nothing is written, so the put-off scroll must not be carried
                                   // out.
                                   PrintText("");
                                 },
                                 {{25, k80}},
                                 25,
                                 1,
                                 0,
                                 true},
                      ScreenCase{"EndLineOnBottomRowScrollsOnce",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   PrintText("a");
                                   // No wrap is pending after a single letter, so only the line
                                   // end itself scrolls.
                                   EndLine();
                                 },
                                 {{24, "a"}},
                                 25,
                                 1,
                                 1},
                      ScreenCase{"FourEndLinesOnBottomRowScrollFourTimes",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   PrintText("a");
                                   // Each line end on the bottom row scrolls once, taking "a" from
                                   // row 25 to row 21.
                                   EndLines(4);
                                 },
                                 {{21, "a"}},
                                 25,
                                 1,
                                 4},
                      ScreenCase{"LongTextOnBottomRowScrollsWhileWriting",
                                 {80, 25},
                                 [] {
                                   EndLines(24);
                                   // The first 80 bytes fill row 25, the 81st forces the scroll,
                                   // and the other 20 end with the cursor in column 21.
                                   PrintText(std::string(100, 'l'));
                                 },
                                 {{24, std::string(80, 'l')}, {25, std::string(20, 'l')}},
                                 25,
                                 21,
                                 1},
                      ScreenCase{"ControlBytesAreGlyphsNotMoves",
                                 {80, 25},
                                 [] { PrintText("a\r\n\tb"); },
                                 {{1, "a\r\n\tb"}},
                                 1,
                                 6,
                                 0},
                      ScreenCase{"NarrowScreenWrapsAtForty",
                                 {40, 12},
                                 [] { PrintText(std::string(45, 'n')); },
                                 {{1, std::string(40, 'n')}, {2, std::string(5, 'n')}},
                                 2,
                                 6,
                                 0},
                      ScreenCase{"NarrowScreenFitCheckAndScroll",
                                 {40, 12},
                                 [] {
                                   PrintText(std::string(30, 'a'));
                                   // Only 10 of the 40 cells are free, so the 20 bytes go to row
                                   // 2.
                                   PrintText(std::string(20, 'b'));
                                   // From row 2, ten line ends reach row 12, the bottom, still
                                   // without a scroll.
                                   EndLines(10);
                                   PrintText("c");
                                   // The only scroll: the "a" row is lost, the "b" row becomes row
                                   // 1 and "c" moves to row 11.
                                   EndLine();
                                 },
                                 {{1, std::string(20, 'b')}, {11, "c"}},
                                 12,
                                 1,
                                 1}),
    testing::CaseName());

// Another program's output: text moves the cursor as a terminal would, and nothing else of it
// reaches a cell.
INSTANTIATE_TEST_SUITE_P(
    ProgramOutput, ConsoleScreen,
    ::testing::Values(ScreenCase{"ProgramOutputLineEndsTabAndBackspace",
                                 {80, 25},
                                 [] { ShowProgramOutput("one\r\ntwo\n\tx\bY\rZ"); },
                                 {{1, "one"}, {2, "two"}, {3, "Z       Y"}},
                                 3,
                                 2,
                                 0},
                      ScreenCase{"ProgramOutputDropsControlsAndEscapesSplitAnywhere",
                                 {80, 25},
                                 [] {
                                   // The sequence is cut off after its first digit, so the filter
                                   // has to remember its state from one call to the next.
                                   ShowProgramOutput("a\x1b[3");
                                   // The literal is split before "c" because c is a hex digit and
                                   // would become part of the \x07 escape. The text ends in the
                                   // middle of a two-byte terminator, ESC and a backslash, whose
                                   // second byte comes with the next call.
                                   ShowProgramOutput(
                                       "1mb\x1b]0;title\x07"
                                       "c\x1bP1$r\x1b");
                                   // The backslash completes the terminator and is not shown. The
                                   // three control bytes and the character set sequence "ESC ( B"
                                   // are dropped too, which leaves only "d".
                                   ShowProgramOutput("\\\x07\x01\x7f\x1b(Bd");
                                 },
                                 {{1, "abcd"}},
                                 1,
                                 5,
                                 0},
                      ScreenCase{"ProgramOutputUtf8AsCodePage437",
                                 {80, 25},
                                 [] {
                                   // The first byte of a two-byte character must be held back
                                   // until the next call brings the second.
                                   ShowProgramOutput("\xc3");
                                   // e acute, a box line, a byte that is no
                                   // UTF-8, a right-to-left override, a C1
                                   // control
                                   ShowProgramOutput(
                                       "\xa9\xe2\x94\x80\xff\xe2\x80\xae\xc2"
                                       "\x9b.");
                                 },
                                 {{1, "\x82\xc4\xff?."}},
                                 1,
                                 6,
                                 0},
                      // A control byte ends a control sequence, dropped with it; a blank is
                      // one of its intermediate bytes (a cursor shape's "ESC [ 2 SP q").
                      ScreenCase{"ProgramOutputControlSequenceEndsAtAControlByteNotABlank",
                                 {80, 25},
                                 [] {
                                   // The literal is split before "b" for the same reason as above:
                                   // b is a hex digit and would be read as part of \x1f.
                                   ShowProgramOutput(
                                       "a\x1b[1\x1f"
                                       "b\x1b[2 qc");
                                 },
                                 {{1, "abc"}},
                                 1,
                                 4,
                                 0},
                      // An overlong form is no UTF-8: each byte shows as its own glyph; from the
                      // smallest code point of each length on, it is a character.
                      ScreenCase{"ProgramOutputOverlongUtf8IsItsBytes",
                                 {80, 25},
                                 [] {
                                   // Each of these encodes a value one below the smallest its
                                   // length allows: U+007F in two bytes, U+07FF in three and
                                   // U+FFFF in four. All nine bytes therefore show as glyphs.
                                   ShowProgramOutput("\xc1\xbf|\xe0\x9f\xbf|\xf0\x8f\xbf\xbf|");
                                   // The smallest valid value of each length. With the bars, the
                                   // two calls fill 17 cells, so the cursor ends in column 18.
                                   ShowProgramOutput("\xc2\x80|\xe0\xa0\x80|\xf0\x90\x80\x80|");
                                 },
                                 // U+0080 a C1 control, dropped; U+0800 and U+10000 no glyph
                                 {{1, "\xc1\xbf|\xe0\x9f\xbf|\xf0\x8f\xbf\xbf||?|?|"}},
                                 1,
                                 18,
                                 0},
                      ScreenCase{"ProgramOutputOnTheBottomRowScrolls",
                                 {40, 12},
                                 [] {
                                   EndLines(10);
                                   // Printing starts in row 11, so the line end reaches row 12
                                   // without a scroll. 40 bytes fill that row and the 41st causes
                                   // the one scroll.
                                   ShowProgramOutput("last\r\n" + std::string(41, 'n'));
                                 },
                                 {{10, "last"}, {11, std::string(40, 'n')}, {12, "n"}},
                                 12,
                                 2,
                                 1}),
    testing::CaseName());

struct NumberCase {
  std::int16_t value;
  // A blank or a minus sign, the digits and a trailing blank.
  const char* shown;
};

class PrintNumberFormat : public ::testing::TestWithParam<NumberCase> {};

// The brackets make the trailing blank visible, since Rows removes blanks at the end of a row.
TEST_P(PrintNumberFormat, SignDigitsAndTrailingBlank) {
  testing::TestHost test;
  MemoryDisplay& display = test.display;
  StartConsole();
  ClearScreen();
  PrintText("[");
  PrintNumber(GetParam().value);
  PrintText("]");
  EXPECT_EQ(display.Rows()[0], std::string("[") + GetParam().shown + "]");
}

// -32768 is included because its positive counterpart does not fit 16 bits, so an implementation
// that negates the value in that type would go wrong.
INSTANTIATE_TEST_SUITE_P(Values, PrintNumberFormat,
                         ::testing::Values(NumberCase{0, " 0 "}, NumberCase{-1, "-1 "},
                                           NumberCase{5, " 5 "}, NumberCase{9999, " 9999 "},
                                           NumberCase{-32768, "-32768 "}));

// With only the leading blank counted, " 9999" would take five cells and fit in row 1. Finding it
// in row 2 shows that the trailing blank counts as well.
TEST(PrintNumber, FitCheckCountsBothBlanks) {
  testing::TestHost test;
  MemoryDisplay& display = test.display;
  StartConsole();
  ClearScreen();
  PrintText(std::string(75, 'x'));  // column 76: " 9999 " needs six cells, five are left
  PrintNumber(9999);
  // The trailing blank was printed, but Rows has removed it.
  EXPECT_EQ(display.Rows()[1], " 9999");
}

TEST(ClearScreen, BlanksEveryCellInTheTextColour) {
  testing::TestHost test({40, 12});
  MemoryDisplay& display = test.display;
  StartConsole();
  // Writes a glyph in another colour straight to the display, so that clearing has to reset both
  // the character and its attribute.
  display.PutCell(5, 5, 'q', 0x1F);
  ClearScreen();
  EXPECT_EQ(display.At(5, 5).glyph, ' ');
  EXPECT_EQ(display.At(5, 5).attribute, kLightGreyOnBlack);
  EXPECT_EQ(display.CursorRow(), 1);
  EXPECT_EQ(display.CursorCol(), 1);
}

// Only ASCII letters and seven bytes above them change; everything else must come back as it was.
TEST(UpperCase, LettersAndTheSevenCodePageCapitals) {
  EXPECT_EQ(UpperCase("y"), "Y");
  EXPECT_EQ(UpperCase("Y"), "Y");
  EXPECT_EQ(UpperCase("abc XYZ 123"), "ABC XYZ 123");
  // Paired with the next string by position, so 0x84 becomes 0x8E and 0x87 becomes 0x80.
  const std::string lower = "\x84\x94\x81\x82\xA4\x86\x87";
  const std::string upper = "\x8E\x99\x9A\x90\xA5\x8F\x80";
  EXPECT_EQ(UpperCase(lower), upper);
  EXPECT_EQ(UpperCase("\x98"), "\x98");  // y with diaeresis has no capital here
  EXPECT_EQ(UpperCase("\x85\xA0"), "\x85\xA0");
  // The length is given because the string starts with a zero byte. This is the form in which
  // ReadKey returns F1, a zero and 0x3B, and it must pass through unchanged.
  EXPECT_EQ(UpperCase(std::string("\0;", 2)), std::string("\0;", 2));
}

// Gives each key test its own host with an empty keyboard and a started console.
class Keys : public ::testing::Test {
 protected:
  // Runs after the members are built, so the host is in place when the console starts.
  void SetUp() override { StartConsole(); }
  // Must stay declared before the two references below, which are bound to its members in order of
  // declaration.
  testing::TestHost test;
  MemoryDisplay& display = test.display;
  ScriptedKeyboard& keyboard = test.keyboard;
};

// Neither call may block when no key is there; the wait count of zero proves it.
TEST_F(Keys, ReadKeyWithoutKeyIsEmptyAndFlushReturns) {
  EXPECT_EQ(ReadKey(), "");
  FlushKeyboard();
  EXPECT_EQ(keyboard.Waits(), 0);
}

// A key is a character byte and a scan code. An ordinary key gives just the character. A character
// byte of 0 or 0xE0 marks a key without one, and both give a zero followed by the scan code, so
// callers need to know only one form.
TEST_F(Keys, ReadKeyGivesOneByteOrZeroAndScanCode) {
  keyboard.AddWaitingKey({'y', 0x15});
  keyboard.AddWaitingKey({0, 0x3B});     // F1
  keyboard.AddWaitingKey({0xE0, 0x48});  // Up on the separate cursor block
  keyboard.AddWaitingKey({0x0D, 0x1C});  // Enter
  EXPECT_EQ(ReadKey(), "y");
  // The explicit length is needed: without it the string would end at the leading zero and be
  // empty.
  EXPECT_EQ(ReadKey(), std::string("\0\x3B", 2));
  EXPECT_EQ(ReadKey(), std::string("\0\x48", 2));
  EXPECT_EQ(ReadKey(), "\r");
  EXPECT_EQ(ReadKey(), "");
}

// Later keys arrive only during a wait. Reading "n", the first of them, shows that WaitForKey did
// not use it up.
TEST_F(Keys, WaitForKeyLeavesTheKeyForReadKey) {
  keyboard.AddLaterKey({'n', 0});
  keyboard.AddLaterKey({'y', 0});
  WaitForKey();
  EXPECT_EQ(ReadKey(), "n");
}

// Exactly one flush is expected over StartConsole and the wait together, so that text printed
// before a wait can be seen while the program stands still.
TEST_F(Keys, WaitForKeyFlushesTheScreenFirst) {
  keyboard.AddLaterKey({'n', 0});
  WaitForKey();
  EXPECT_EQ(display.Flushes(), 1);
}

// The "n" has not arrived when the keyboard is flushed, so it survives and ends the wait. Both
// waiting "y" keys must be gone, or ReadKey would return one of them.
TEST_F(Keys, FlushKeyboardDiscardsWaitingKeysOnly) {
  keyboard.AddWaitingKey({'y', 0});
  keyboard.AddWaitingKey({'y', 0});
  keyboard.AddLaterKey({'n', 0});
  FlushKeyboard();
  WaitForKey();
  EXPECT_EQ(ReadKey(), "n");
}

// No key is scripted, which stands for the end of input. The wait must return and not hang, and
// the empty result of ReadKey is how a caller can tell that no key came.
TEST_F(Keys, EndOfInputEndsTheWaitWithNoKey) {
  WaitForKey();
  EXPECT_EQ(ReadKey(), "");
}

}  // namespace
}  // namespace cdonline
