// The settings file's text into entries and skipped lines: a pure function, from a table.
#include <gtest/gtest.h>

#include "platform/files/environment.h"
#include "platform/files/settings_text.h"
#include "tests/support/case_name.h"

namespace cdonline {
namespace {

using namespace std::string_literals;

// One row of the table: a whole file's text and everything ParseSettings must make of it. Both
// lists are compared in full, so an empty one is itself a demand: with {} for skipped, a single
// complaint fails the row. Comments and blank lines stand in neither list.
struct ParseCase {
  // The test body never reads this. Letters alone keep it usable as a googletest parameter name,
  // which must be unique in its suite and may hold no blanks or punctuation.
  const char* name;
  // A std::string and not a C string, because the NulByte row has a NUL in its text. Cut at that
  // NUL, the text would end after DOS_DRIVE_C=/srv, and the row would no longer test the NUL or
  // reach its COMSPEC line.
  std::string text;
  // In the order of the file, not sorted, and as they are after parsing: blanks around the name
  // and value trimmed, the enclosing quotes gone and escapes resolved. Blanks inside quotes stay,
  // so DOS_DRIVE_D= " /d " becomes "DOS_DRIVE_D= /d ".
  std::vector<std::string> entries;
  std::vector<std::pair<int, std::string>> skipped;  // line, why
};

// Holds no state, since each row is one call of a pure function. It ties the rows to the test
// body: TEST_P and INSTANTIATE_TEST_SUITE_P must both name this class.
class Settings : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Settings, AreTheLinesThatNameAVariableOfTheHostLayout) {
  const ParseCase& c = GetParam();
  ParsedSettings parsed = ParseSettings(c.text);
  // EXPECT and not ASSERT, so that a row with wrong entries goes on to show its skipped lines as
  // well; the reason given there often explains the missing entry.
  EXPECT_EQ(parsed.entries, c.entries);
  // Copied into pairs, which have the == and the printing that EXPECT_EQ uses, so
  // SettingsLineSkipped needs neither. The reasons are compared word for word: a message reworded
  // in the parser must be reworded in this table too.
  std::vector<std::pair<int, std::string>> skipped;
  for (const SettingsLineSkipped& line : parsed.skipped) skipped.emplace_back(line.line, line.why);
  EXPECT_EQ(skipped, c.skipped);
}

// The end of a message that starts with the refused name as it was written, hence the leading
// blank: "PATH" + kNotASetting. Names are matched by case, so comspec and DOS_DRIVE_c get this
// message too.
const std::string kNotASetting =
    " is not a setting of this file (only COMSPEC and DOS_DRIVE_A to DOS_DRIVE_Z are)";

// Follows "the value holds " and the offending character, as in "the value holds ;" +
// kOutsideQuotes. A blank and a leading ~ have messages of their own and are not built from this.
const std::string kOutsideQuotes =
    " outside quotes, which a shell reads as more than itself: quote the value";
// A whole message, not an ending. It covers text right against the quote ("/c"x), a second quoted
// string, the shell's way of joining pieces ('it'\''s'), and a # comment after the value.
const std::string kAfterTheQuote =
    "text follows the closing quote of the value: a value is one quoted string";

// The texts are C++ literals, so a backslash in the file is written twice here. In QuoteLeftOpen
// the third line reads DOS_DRIVE_D="/d\" in the file: its last quote is escaped, so none is left
// to close the value. In ControlBytes, /e is followed by a CR and then a blank, so that CR is not
// part of the line end and the line is refused, while a tab inside quotes is kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, Settings,
    ::testing::Values(
        ParseCase{"Empty", "", {}, {}},
        ParseCase{"CommentsAndBlankLines",
                  "# a comment\n\n   \n\t\n#COMSPEC=/x\n  # indented\n\r\n# \x01 \r \n",
                  {},
                  {}},
        ParseCase{"Both",
                  "DOS_DRIVE_C=/srv/bbs\nCOMSPEC=/usr/bin/doscmd\n",
                  {"DOS_DRIVE_C=/srv/bbs", "COMSPEC=/usr/bin/doscmd"},
                  {}},
        ParseCase{"LastLineWithoutItsEnd", "DOS_DRIVE_Z=/z", {"DOS_DRIVE_Z=/z"}, {}},
        // A file written on another system: the CR is part of each line's end.
        ParseCase{"CrLfLineEnds",
                  "DOS_DRIVE_C=/c\r\n\r\n# a comment\r\nCOMSPEC='/x'\r\nDOS_DRIVE_Z=/z\r",
                  {"DOS_DRIVE_C=/c", "COMSPEC=/x", "DOS_DRIVE_Z=/z"},
                  {}},
        ParseCase{"BlanksAroundTheEqualsAndAtTheEndsTrimmed",
                  " \tDOS_DRIVE_C \t= \t/c \t\nCOMSPEC =/x\nDOS_DRIVE_D= \" /d \" \t\n",
                  {"DOS_DRIVE_C=/c", "COMSPEC=/x", "DOS_DRIVE_D= /d "},
                  {}},
        // Unquoted, the value stands as written where a shell reads it so: = and # included.
        ParseCase{
            "ValueAsItStands", "DOS_DRIVE_C=/srv/bbs#1=x\n", {"DOS_DRIVE_C=/srv/bbs#1=x"}, {}},
        ParseCase{"EmptyValue",
                  "DOS_DRIVE_D=\nDOS_DRIVE_E=\"\"\nDOS_DRIVE_F=''\n",
                  {"DOS_DRIVE_D=", "DOS_DRIVE_E=", "DOS_DRIVE_F="},
                  {}},
        // In double quotes \$ \` \" \\ stand for the character; any other backslash for
        // itself, so a DOS path needs none doubled.
        ParseCase{
            "DoubleQuotesAndTheirEscapes",
            "DOS_DRIVE_C=\"/srv/my bbs\"\nDOS_DRIVE_D=\"a\\$b\\`c\\\"d\\\\e'f\"\n"
            "COMSPEC=\"C:\\BIN\\DOSCMD\"\n",
            {"DOS_DRIVE_C=/srv/my bbs", "DOS_DRIVE_D=a$b`c\"d\\e'f", "COMSPEC=C:\\BIN\\DOSCMD"},
            {}},
        ParseCase{"SingleQuotesTakeEveryCharacter",
                  "DOS_DRIVE_C=' /srv/$x \"y\" \\ '\nCOMSPEC='C:\\DOSCMD'\n",
                  {"DOS_DRIVE_C= /srv/$x \"y\" \\ ", "COMSPEC=C:\\DOSCMD"},
                  {}},
        ParseCase{"OtherNames",
                  "PATH=/tmp\nLD_PRELOAD=/x.so\nDOS_DRIVE_c=/c\nDOS_DRIVE_CC=/c\nDOS_DRIVE_=/c\n"
                  "comspec=/x\n",
                  {},
                  {{1, "PATH" + kNotASetting},
                   {2, "LD_PRELOAD" + kNotASetting},
                   {3, "DOS_DRIVE_c" + kNotASetting},
                   {4, "DOS_DRIVE_CC" + kNotASetting},
                   {5, "DOS_DRIVE_" + kNotASetting},
                   {6, "comspec" + kNotASetting}}},
        ParseCase{"NotNameEqualsValue",
                  "DOS_DRIVE_C /srv\n=/srv\n \t= /srv\n",
                  {},
                  {{1, "not NAME=VALUE"}, {2, "not NAME=VALUE"}, {3, "not NAME=VALUE"}}},
        ParseCase{"ExportRefused",
                  "export DOS_DRIVE_C=/c\n\texport\tCOMSPEC=/x\nexportDOS=1\n",
                  {},
                  {{1,
                    "it starts with export, a shell command: a line of this file is NAME=VALUE "
                    "alone"},
                   {2,
                    "it starts with export, a shell command: a line of this file is NAME=VALUE "
                    "alone"},
                   {3, "exportDOS" + kNotASetting}}},
        ParseCase{
            "BlankInTheName",
            "DOS_DRIVE C=/c\nDOS_DRIVE_C\tX = /c\n",
            {},
            {{1, "the name \"DOS_DRIVE C\" holds a blank: a name is one word, as DOS_DRIVE_C"},
             {2,
              "the name \"DOS_DRIVE_C\tX\" holds a blank: a name is one word, as "
              "DOS_DRIVE_C"}}},
        ParseCase{"QuoteLeftOpen",
                  "DOS_DRIVE_C=\"/c\nCOMSPEC='/x\nDOS_DRIVE_D=\"/d\\\"\n",
                  {},
                  {{1, "the double quote that opens the value is not closed on its line"},
                   {2, "the single quote that opens the value is not closed on its line"},
                   {3, "the double quote that opens the value is not closed on its line"}}},
        // One quoted string, and nothing but blanks after it.
        ParseCase{
            "TextAfterTheClosingQuote",
            "DOS_DRIVE_C=\"/c\"x\nCOMSPEC='/x' '/y'\nDOS_DRIVE_D='it'\\''s'\n"
            "DOS_DRIVE_E=\"/e\" # the drive\n",
            {},
            {{1, kAfterTheQuote}, {2, kAfterTheQuote}, {3, kAfterTheQuote}, {4, kAfterTheQuote}}},
        // What a shell would expand is not expanded: named, not taken as written.
        ParseCase{"ExpansionInDoubleQuotes",
                  "DOS_DRIVE_C=\"$HOME/bbs\"\nCOMSPEC=\"`which doscmd`\"\n",
                  {},
                  {{1,
                    "a $ inside double quotes, which a shell would expand and this file does "
                    "not: write \\$ for a $"},
                   {2,
                    "a ` inside double quotes, which a shell would expand and this file does "
                    "not: write \\` for a `"}}},
        ParseCase{"ShellCharactersOutsideQuotes",
                  "DOS_DRIVE_C=/srv/my bbs\nCOMSPEC=C:\\DOSCMD\nDOS_DRIVE_D=$HOME\n"
                  "DOS_DRIVE_E=~/bbs\nDOS_DRIVE_F=a;b\nDOS_DRIVE_G=it's\nDOS_DRIVE_H=/h #x\n",
                  {},
                  {{1,
                    "the value holds a blank outside quotes, where a shell would end it: quote "
                    "it"},
                   {2, "the value holds \\" + kOutsideQuotes},
                   {3, "the value holds $" + kOutsideQuotes},
                   {4,
                    "the value starts with ~, which a shell reads as a home directory: quote "
                    "it"},
                   {5, "the value holds ;" + kOutsideQuotes},
                   {6, "the value holds '" + kOutsideQuotes},
                   {7,
                    "the value holds a blank outside quotes, where a shell would end it: quote "
                    "it"}}},
        // A CR alone ends no line; no other control byte belongs in a setting.
        ParseCase{"ControlBytes",
                  "DOS_DRIVE_C=/c\rCOMSPEC=/x\r\nDOS_DRIVE_D=\"/d\x1b\"\nDOS_DRIVE_E=/e\r \n"
                  "DOS_DRIVE_F=\"/f\tg\"\n",
                  {"DOS_DRIVE_F=/f\tg"},
                  {{1, "it holds a CR that does not end the line (a line ends with LF or CR LF)"},
                   {2, "it holds the control byte \\x1b"},
                   {3, "it holds a CR that does not end the line (a line ends with LF or CR LF)"}}},
        ParseCase{"GivenAgain",
                  "COMSPEC=/first\nDOS_DRIVE_C=/c\n COMSPEC = '/second'\n",
                  {"COMSPEC=/first", "DOS_DRIVE_C=/c"},
                  {{3, "COMSPEC is given again; the first value stands"}}},
        ParseCase{"NulByte",
                  "DOS_DRIVE_C=/srv\0/etc\nCOMSPEC=/x\n"s,
                  {"COMSPEC=/x"},
                  {{1, "it holds a NUL byte"}}},
        // The good lines around a bad one still count.
        ParseCase{"BadLineAmongGoodOnes",
                  "DOS_DRIVE_C=/c\nnonsense\nCOMSPEC=/x\n",
                  {"DOS_DRIVE_C=/c", "COMSPEC=/x"},
                  {{2, "not NAME=VALUE"}}}),
    testing::CaseName());

// The settings' entries join an environment only where it lacks the name, exactly: what it
// sets stands, once.
TEST(EntriesItLacks, JoinTheEnvironmentWhichWins) {
  // DOS_DRIVE_C=/file is dropped because the environment has that name. COMSPEC=/x joins although
  // COMSPEC_X is set: the whole name up to the = must match, not a prefix. The environment's
  // entries come first, then the added ones in their own order. CDONLINE_SETTINGS_TAKEN joins as
  // well, so this function does not limit names as the parser does. The expected vector is in
  // parentheses because the macro would otherwise split it at its commas.
  EXPECT_EQ(
      WithEntriesItLacks(
          {"DOS_DRIVE_C=/env", "COMSPEC_X=1", "PATH=/bin"},
          {"CDONLINE_SETTINGS_TAKEN=1", "DOS_DRIVE_C=/file", "COMSPEC=/x", "DOS_DRIVE_D=/d"}),
      (std::vector<std::string>{"DOS_DRIVE_C=/env", "COMSPEC_X=1", "PATH=/bin",
                                "CDONLINE_SETTINGS_TAKEN=1", "COMSPEC=/x", "DOS_DRIVE_D=/d"}));
}

}  // namespace
}  // namespace cdonline
