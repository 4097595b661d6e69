// The console when standard output is not a terminal: a virtual screen whose rows are
// written to standard output as lines, and keys read from standard input.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"

namespace cdonline {

// Each row is written as one line, trailing blanks removed, when the cursor leaves it (a
// line end, a wrap or a scroll). At Clear and at Finish the cursor's row is written too if
// it holds anything but blanks. Glyphs are written as UTF-8.
class PlainDisplay : public Display {
 public:
  explicit PlainDisplay(int fd, ScreenSize size = {});

  ScreenSize Size() const override { return size_; }
  void PutCell(int row, int col, std::uint8_t glyph, std::uint8_t attribute) override;
  void SetCursor(int row, int col) override;
  void ScrollUp(std::uint8_t attribute) override;
  void Clear(std::uint8_t attribute) override;
  void Flush() override;
  void RestoreCursorShape() override {}
  void Finish() override;
  bool OutputLost() const override { return lost_; }

 private:
  std::uint8_t& CellAt(int row, int col);
  void WriteRow(int row);
  void WriteCursorRowIfNotBlank();

  int fd_;
  ScreenSize size_;
  std::vector<std::uint8_t> cells_;
  int cursorRow_ = 1;
  std::string pending_;
  bool lost_ = false;
};

// Keys are the bytes of standard input, read only while the program waits for a key: the
// non-blocking test never reports one, so an answer given in advance answers the question.
// From a terminal a key is a whole line: its first byte, the rest consumed; the line is read
// with echo off (a mode of TerminalMode), and the terminal's mode is given back on every way
// out, signals included.
class PlainKeyboard : public Keyboard {
 public:
  explicit PlainKeyboard(int fd) : fd_(fd) {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  std::optional<Key> WaitKey() override;

 private:
  int fd_;
};

}  // namespace cdonline
