#include "platform/base/message_text.h"

#include <gtest/gtest.h>

namespace cdonline {
namespace {

TEST(MessageText, KeepsUtf8AndEscapesControlsAndStrayBytes) {
  EXPECT_EQ(MessageText("C:\\MWORK\\FAREA.DAT"), "C:\\MWORK\\FAREA.DAT");
  EXPECT_EQ(MessageText("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(MessageText("\x1b]0;owned\x07"), "\\x1b]0;owned\\x07");
  EXPECT_EQ(MessageText("a\xc2\x9b"
                        "2J"),
            "a\\xc2\\x9b2J")
      << "C1 CSI in UTF-8";
  EXPECT_EQ(MessageText("\x9b\xff\xe2\x82"), "\\x9b\\xff\\xe2\\x82") << "not UTF-8";
  // The longer forms of a control and the surrogates are no UTF-8: every byte escaped, so
  // that no terminal that reads them loosely takes them for the control.
  EXPECT_EQ(MessageText("a\xc0\x9b"
                        "2J"),
            "a\\xc0\\x9b2J")
      << "CSI as a longer form";
  EXPECT_EQ(MessageText("\xe0\x81\x9b"), "\\xe0\\x81\\x9b") << "ESC in three bytes";
  EXPECT_EQ(MessageText("\xf0\x82\x80\xae"), "\\xf0\\x82\\x80\\xae") << "U+202E in four bytes";
  EXPECT_EQ(MessageText("\xed\xa0\x80"), "\\xed\\xa0\\x80") << "a surrogate";
  EXPECT_EQ(MessageText("\xf4\x90\x80\x80"), "\\xf4\\x90\\x80\\x80") << "past U+10FFFF";
  EXPECT_FALSE(IsUtf8("caf\xc0\xa9"));
  EXPECT_TRUE(IsUtf8("caf\xc3\xa9"));
}

// The bidirectional controls would show the rest of a line in another order than it has.
TEST(MessageText, EscapesBidirectionalControlsAndNothingNextToThem) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // The unchanged cases sit right beside the escaped ranges: U+2065 and U+206A enclose U+2066 to
  // U+2069, and U+2029 and U+202F enclose U+202A to U+202E. A range one too wide or too narrow
  // fails here.
  for (Case c : {Case{"a\u202Eb", "a\\xe2\\x80\\xaeb"}, Case{"\u202A", "\\xe2\\x80\\xaa"},
                 Case{"\u2066", "\\xe2\\x81\\xa6"}, Case{"\u2069", "\\xe2\\x81\\xa9"},
                 Case{"a\u200Eb", "a\\xe2\\x80\\x8eb"}, Case{"\u200F", "\\xe2\\x80\\x8f"},
                 Case{"\u061C", "\\xd8\\x9c"}, Case{"\u200D", "\u200D"}, Case{"\u2010", "\u2010"},
                 Case{"\u061B", "\u061B"}, Case{"\u061D", "\u061D"}, Case{"\u2029", "\u2029"},
                 Case{"\u202F", "\u202F"}, Case{"\u2065", "\u2065"}, Case{"\u206A", "\u206A"},
                 Case{"M\u00fcller", "M\u00fcller"}}) {
    EXPECT_EQ(MessageText(c.text), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace cdonline
