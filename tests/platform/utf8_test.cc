#include "platform/base/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace cdonline {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  Utf8Form form;
  size_t length;
  char32_t codePoint;  // kCharacter only
};

class Utf8Decoder : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoder, ReadsTheFirstCharacterByTheStrictRules) {
  const Utf8Case& c = GetParam();
  Utf8Character character = DecodeUtf8(c.bytes);
  EXPECT_EQ(character.form, c.form);
  EXPECT_EQ(character.length, c.length);
  if (c.form == Utf8Form::kCharacter) {
    EXPECT_EQ(character.codePoint, c.codePoint);
  }
}

constexpr auto kCharacter = Utf8Form::kCharacter;
constexpr auto kNotUtf8 = Utf8Form::kNotUtf8;
constexpr auto kCutShort = Utf8Form::kCutShort;

INSTANTIATE_TEST_SUITE_P(
    Forms, Utf8Decoder,
    ::testing::Values(
        Utf8Case{"Ascii", "Ab", kCharacter, 1, U'A'},
        Utf8Case{"Nul", std::string(1, '\0'), kCharacter, 1, 0},
        Utf8Case{"Delete", "\x7f", kCharacter, 1, 0x7F},
        Utf8Case{"TwoBytesLeast", "\xc2\x80", kCharacter, 2, 0x80},
        Utf8Case{"TwoBytes", "\xc3\xa9x", kCharacter, 2, 0xE9},
        Utf8Case{"TwoBytesMost", "\xdf\xbf", kCharacter, 2, 0x7FF},
        Utf8Case{"ThreeBytesLeast", "\xe0\xa0\x80", kCharacter, 3, 0x800},
        Utf8Case{"ThreeBytes", "\xe2\x95\x94", kCharacter, 3, 0x2554},
        Utf8Case{"LastBeforeSurrogates", "\xed\x9f\xbf", kCharacter, 3, 0xD7FF},
        Utf8Case{"FirstAfterSurrogates", "\xee\x80\x80", kCharacter, 3, 0xE000},
        Utf8Case{"ThreeBytesMost", "\xef\xbf\xbf", kCharacter, 3, 0xFFFF},
        Utf8Case{"FourBytesLeast", "\xf0\x90\x80\x80", kCharacter, 4, 0x10000},
        Utf8Case{"FourBytes", "\xf0\x9f\x98\x80", kCharacter, 4, 0x1F600},
        Utf8Case{"FourBytesMost", "\xf4\x8f\xbf\xbf", kCharacter, 4, 0x10FFFF},
        // The longer forms: each would read as a character the shortest form already has.
        Utf8Case{"OverlongTwoBytesNul", "\xc0\x80", kNotUtf8, 1, 0},
        Utf8Case{"OverlongTwoBytesEscape", "\xc0\x9b", kNotUtf8, 1, 0},
        Utf8Case{"OverlongTwoBytesMost", "\xc1\xbf", kNotUtf8, 1, 0},
        Utf8Case{"OverlongThreeBytesSlash", "\xe0\x80\xaf", kNotUtf8, 1, 0},
        Utf8Case{"OverlongThreeBytesMost", "\xe0\x9f\xbf", kNotUtf8, 1, 0},
        Utf8Case{"OverlongFourBytes", "\xf0\x80\x80\xaf", kNotUtf8, 1, 0},
        Utf8Case{"OverlongFourBytesMost", "\xf0\x8f\xbf\xbf", kNotUtf8, 1, 0},
        Utf8Case{"SurrogateFirst", "\xed\xa0\x80", kNotUtf8, 1, 0},
        Utf8Case{"SurrogateLast", "\xed\xbf\xbf", kNotUtf8, 1, 0},
        Utf8Case{"BeyondLastCodePoint", "\xf4\x90\x80\x80", kNotUtf8, 1, 0},
        Utf8Case{"LeadF5", "\xf5\x80\x80\x80", kNotUtf8, 1, 0},
        Utf8Case{"LeadFF", "\xff", kNotUtf8, 1, 0},
        Utf8Case{"StrayContinuation", "\x80x", kNotUtf8, 1, 0},
        Utf8Case{"StrayContinuationLast", "\xbf", kNotUtf8, 1, 0},
        // A lead byte and the continuations that fitted belong to no character; the byte that
        // did not fit is not counted, as it may start the next.
        Utf8Case{"TwoBytesThenAscii", "\xc3x", kNotUtf8, 1, 0},
        Utf8Case{"ThreeBytesBrokenAtThird", "\xe2\x95x", kNotUtf8, 2, 0},
        Utf8Case{"FourBytesBrokenAtFourth", "\xf0\x9f\x98\xc3\xa9", kNotUtf8, 3, 0},
        Utf8Case{"TruncatedTwoBytes", "\xc3", kCutShort, 1, 0},
        Utf8Case{"TruncatedThreeBytes", "\xe2\x95", kCutShort, 2, 0},
        Utf8Case{"TruncatedFourBytes", "\xf0\x9f\x98", kCutShort, 3, 0},
        Utf8Case{"Nothing", "", kCutShort, 0, 0}),
    testing::CaseName());

TEST(BidiControl, IsEveryBidiControlAndNothingNextToThem) {
  for (char32_t c : {0x061CU, 0x200EU, 0x200FU, 0x202AU, 0x202BU, 0x202CU, 0x202DU, 0x202EU,
                     0x2066U, 0x2067U, 0x2068U, 0x2069U}) {
    EXPECT_TRUE(IsBidiControl(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x061BU, 0x061DU, 0x200DU, 0x2010U, 0x2029U, 0x202FU, 0x2065U, 0x206AU}) {
    EXPECT_FALSE(IsBidiControl(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace cdonline
