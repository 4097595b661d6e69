#include "platform/message_text.h"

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
}

}  // namespace
}  // namespace cdonline
