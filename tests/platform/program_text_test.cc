/*
 * Feeds each case's output, write by write, to one decoder and compares the glyph bytes that come
 * out, joined, with the expected code page 437 text.
 */
#include "platform/terminal/program_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace cdonline {
namespace {

struct TextCase {
  const char* name;
  std::vector<std::string> writes;
  std::string glyphs;  // code page 437 bytes; every piece a glyph
};

class ProgramOutputText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgramOutputText, ShowsCharactersAndTheBytesThatAreNoUtf8AsGlyphs) {
  const TextCase& c = GetParam();
  // Kept across all writes of a case, since a character's first bytes may come in one write and
  // its last in another.
  ProgramText text;
  std::string shown;
  for (const std::string& write : c.writes) {
    for (TextPiece piece : text.Take(write)) {
      ASSERT_EQ(piece.step, TextStep::kGlyph);
      shown += static_cast<char>(piece.glyph);
    }
  }
  EXPECT_EQ(shown, c.glyphs);
}

// In CharacterSplitBetweenWrites, e2 95 94 is U+2554, which is c9 in the code page. In
// BrokenCharacterThenAnother, c3 cannot continue e2 95, so those two show as themselves and c3 a9
// becomes 82. Literals break before a "b" because the hex escape would take it as another digit.
INSTANTIATE_TEST_SUITE_P(
    Utf8, ProgramOutputText,
    ::testing::Values(
        TextCase{"Character", {"caf\xc3\xa9"}, "caf\x82"},
        TextCase{"CharacterSplitBetweenWrites", {"\xe2", "\x95", "\x94!"}, "\xc9!"},
        TextCase{"NotInTheCodePage", {"\xe2\x82\xac"}, "?"},
        TextCase{"BidiControl",
                 {"a\xe2\x80\xae"
                  "b"},
                 "a?b"},
        TextCase{"C1ControlDropped",
                 {"a\xc2\x9b"
                  "b"},
                 "ab"},
        TextCase{"OverlongFormAsItsBytes", {"\xc0\xa9"}, "\xc0\xa9"},
        TextCase{"OverlongThreeBytesAsItsBytes", {"\xe0\x80", "\xaf"}, "\xe0\x80\xaf"},
        TextCase{"SurrogateAsItsBytes", {"\xed\xa0\x80"}, "\xed\xa0\x80"},
        TextCase{"BeyondLastCodePointAsItsBytes", {"\xf4\x90\x80\x80"}, "\xf4\x90\x80\x80"},
        TextCase{"BrokenCharacterThenAnother", {"\xe2\x95\xc3\xa9"}, "\xe2\x95\x82"},
        TextCase{"StrayContinuation", {"\x80x"}, "\x80x"}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline
