// The settings file's text into entries and skipped lines: a pure function, from a table.
#include <gtest/gtest.h>

#include "platform/files/environment.h"
#include "tests/support/case_name.h"

namespace cdonline {
namespace {

using namespace std::string_literals;

// One settings text with all that the parser should make of it. Blank lines and comments show up
// in neither list.
struct ParseCase {
  const char* name;
  std::string text;
  // In the order of the file, each as NAME=VALUE with the value untouched.
  std::vector<std::string> entries;
  std::vector<std::pair<int, std::string>> skipped;  // line, why
};

// Runs the test below once for each row of the table.
class Settings : public ::testing::TestWithParam<ParseCase> {};

// Both lists are compared whole and in order, so a surplus entry or an unexpected complaint fails
// as much as a lacking one.
TEST_P(Settings, AreTheLinesThatNameAVariableOfTheHostLayout) {
  const ParseCase& c = GetParam();
  ParsedSettings parsed = ParseSettings(c.text);
  EXPECT_EQ(parsed.entries, c.entries);
  std::vector<std::pair<int, std::string>> skipped;
  // Turned into pairs so that the result can be compared with the table's list in one step.
  for (const SettingsLineSkipped& line : parsed.skipped) skipped.emplace_back(line.line, line.why);
  EXPECT_EQ(skipped, c.skipped);
}

// Follows the name exactly as it stood before the equals sign, blanks included, which is why the
// table has " COMSPEC" and "COMSPEC " as names.
const std::string kNotASetting =
    " is not a setting of this file (only COMSPEC and DOS_DRIVE_A to DOS_DRIVE_Z are)";

// Names must match exactly: a lower-case drive letter, a second letter or a blank beside the name
// gets the line skipped. A # starts a comment only in the first column; after blanks the line is
// read as a setting and fails for want of an equals sign. An empty value is accepted, an empty
// name is not. When a name is repeated the first value is kept. The NUL case needs the s suffix,
// since a plain literal would end at the NUL and the parser would see just DOS_DRIVE_C=/srv.
INSTANTIATE_TEST_SUITE_P(
    Texts, Settings,
    ::testing::Values(
        ParseCase{"Empty", "", {}, {}},
        ParseCase{"CommentsAndBlankLines", "# a comment\n\n   \n\t\n#COMSPEC=/x\n", {}, {}},
        ParseCase{"Both",
                  "DOS_DRIVE_C=/srv/bbs\nCOMSPEC=/usr/bin/doscmd\n",
                  {"DOS_DRIVE_C=/srv/bbs", "COMSPEC=/usr/bin/doscmd"},
                  {}},
        ParseCase{"LastLineWithoutItsEnd", "DOS_DRIVE_Z=/z", {"DOS_DRIVE_Z=/z"}, {}},
        // The value is the rest of the line as it stands: blanks, quotes, = and # included.
        ParseCase{"ValueAsItStands",
                  "DOS_DRIVE_C= /srv/my bbs \"x\" #=y\n",
                  {"DOS_DRIVE_C= /srv/my bbs \"x\" #=y"},
                  {}},
        ParseCase{"EmptyValue", "DOS_DRIVE_D=\n", {"DOS_DRIVE_D="}, {}},
        ParseCase{"OtherNames",
                  "PATH=/tmp\nLD_PRELOAD=/x.so\nDOS_DRIVE_c=/c\nDOS_DRIVE_CC=/c\nDOS_DRIVE_=/c\n"
                  "comspec=/x\n COMSPEC=/x\nCOMSPEC =/x\n",
                  {},
                  {{1, "PATH" + kNotASetting},
                   {2, "LD_PRELOAD" + kNotASetting},
                   {3, "DOS_DRIVE_c" + kNotASetting},
                   {4, "DOS_DRIVE_CC" + kNotASetting},
                   {5, "DOS_DRIVE_" + kNotASetting},
                   {6, "comspec" + kNotASetting},
                   {7, " COMSPEC" + kNotASetting},
                   {8, "COMSPEC " + kNotASetting}}},
        ParseCase{"NotNameEqualsValue",
                  "DOS_DRIVE_C /srv\n=/srv\n  # indented\n",
                  {},
                  {{1, "not NAME=VALUE"}, {2, "not NAME=VALUE"}, {3, "not NAME=VALUE"}}},
        ParseCase{"GivenAgain",
                  "COMSPEC=/first\nDOS_DRIVE_C=/c\nCOMSPEC=/second\n",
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

}  // namespace
}  // namespace cdonline
