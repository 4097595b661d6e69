/*
 * Checks the text that plain mode writes for console output, and how its keyboard reads bytes. The
 * fixture puts a PlainDisplay on the write end of a pipe, the tests print through the console
 * functions, and Finish returns what came out. It closes the write end, so a test calls it once,
 * after its last print.
 */
#include "platform/terminal/plain_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/console.h"
#include "tests/support/test_host.h"

namespace cdonline {
namespace {

// Captures what the plain display writes, through a pipe.
class Transcript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    display_ = std::make_unique<PlainDisplay>(fds_[1]);
    host_ = std::make_unique<Host>(Host{{files_, identity_, runner_, {}}, *display_, keyboard_});
    // The console functions take no host argument, so the scope has to stand before StartConsole
    // runs.
    scope_ = std::make_unique<HostScope>(*host_);
    StartConsole();
  }
  void TearDown() override { close(fds_[0]); }
  std::string Finish() {
    // The display finishes first, as it may still hold an unended row; then the write end is
    // closed, without which the read loop would wait for ever.
    display_->Finish();
    close(fds_[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fds_[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }
  int fds_[2];
  std::unique_ptr<PlainDisplay> display_;
  PlainKeyboard keyboard_{-1};
  MemoryDosFileSystem files_;
  MemoryRunIdentity identity_;
  testing::RecordingRunner runner_;
  std::unique_ptr<Host> host_;
  // Declared last and so destroyed first, while the host and the display still exist.
  std::unique_ptr<HostScope> scope_;
};

// Of the three line ends after the message, the first ends its own row and two leave empty lines.
TEST_F(Transcript, MessageBlockShowsBlankRowsAsEmptyLines) {
  ClearScreen();
  for (int i = 0; i < 4; ++i) EndLine();
  PrintText("Missing command line arguments!");
  for (int i = 0; i < 3; ++i) EndLine();
  EXPECT_EQ(Finish(), "\n\n\n\nMissing command line arguments!\n\n\n");
}

TEST_F(Transcript, RowWithoutLineEndIsWrittenAtTheEnd) {
  ClearScreen();
  EndLine();
  PrintText("Error 6");
  EXPECT_EQ(Finish(), "\nError 6\n");
}

// At 80 columns, 85 letters fill one row and leave 5 on the next.
TEST_F(Transcript, WrapWritesTheFullRowAndTrailingBlanksAreDropped) {
  ClearScreen();
  PrintText(std::string(85, 'w'));
  EndLine();
  PrintText("tail   ");
  EXPECT_EQ(Finish(), std::string(80, 'w') + "\nwwwww\ntail\n");
}

TEST_F(Transcript, ScrollingWritesEveryRowOnce) {
  ClearScreen();
  for (int i = 1; i <= 30; ++i) {
    PrintText("line " + std::to_string(i));
    EndLine();
  }
  std::string expected;
  for (int i = 1; i <= 30; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(Finish(), expected);
}

TEST_F(Transcript, ClearScreenWritesAnUnfinishedRow) {
  ClearScreen();
  PrintText("before");
  ClearScreen();
  PrintText("after");
  EXPECT_EQ(Finish(), "before\nafter\n");
}

TEST_F(Transcript, GlyphsAreWrittenInUtf8) {
  ClearScreen();
  PrintText("\x84\x01\xC9");
  EXPECT_EQ(Finish(), "\xc3\xa4\xe2\x98\xba\xe2\x95\x94\n");
}

// ASCII runs between glyphs come out whole; of the trailing cells, 0x00 and the space are
// blanks and dropped, 0xFF is a no-break space and kept.
TEST_F(Transcript, AsciiRunsBetweenGlyphsAndOnlyBlankCellsDropped) {
  ClearScreen();
  // The explicit length of 9 keeps the NUL cells, where a plain literal would end at the first.
  PrintText(
      std::string("ab\x84"
                  "cd\xFF\0 \0",
                  9));
  EndLine();
  PrintText(std::string("x\0 y\x01", 5));
  EXPECT_EQ(Finish(),
            "ab\xc3\xa4"
            "cd\xc2\xa0\nx  y\xe2\x98\xba\n");
}

TEST(PlainKeyboard, BytesOfStandardInputOnlyWhenWaiting) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "y\x1b", 2), 2);
  close(fds[1]);
  PlainKeyboard keyboard(fds[0]);
  // Two bytes are already waiting, yet polling reports no key and leaves both for WaitKey.
  EXPECT_FALSE(keyboard.PollKey());
  EXPECT_EQ(keyboard.WaitKey()->character, 'y');
  EXPECT_EQ(keyboard.WaitKey()->character, 0x1B);
  EXPECT_FALSE(keyboard.WaitKey()) << "end of input";
  close(fds[0]);
}

}  // namespace
}  // namespace cdonline
