// The console when standard output is not a terminal: a virtual screen whose rows are
// written to standard output as lines, and keys read from standard input.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/display.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_mode.h"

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
// From a terminal a key is taken as on the screen: one key at once, without Enter and without
// echo, decoded as the screen decodes it (a mode of TerminalMode, from the first look for a
// key, which drops what was typed before, to the key that ends a wait). The terminal's mode
// is given back after that key and on every way out, signals included; the suspend character
// stops the whole job meanwhile, as it does in the terminal's normal mode.
class PlainKeyboard : public Keyboard {
 public:
  explicit PlainKeyboard(int fd);
  std::optional<Key> PollKey() override;
  std::optional<Key> WaitKey() override;

 private:
  // The terminal in the one-key mode; false where `fd` is no terminal or its mode cannot be
  // changed, and its bytes are read as they come.
  bool KeysFromTerminal();

  int fd_;
  bool terminal_;
  TerminalMode mode_;
  KeyInput input_;
};

}  // namespace cdonline
