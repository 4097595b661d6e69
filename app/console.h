// The console: every screen output and every key of the utility. A cell model over a
// Display (cursor, wrap, scroll) and a one-key look-ahead over a Keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/program_output.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"

namespace cdonline {

struct ConsoleState {
  int width = 80;
  int height = 25;
  int row = 1;  // the cursor, counted from 1
  int col = 1;
  // Set when a text ended in the last column of the bottom row: the cursor stands at
  // column 1 of a row below the screen, and the scroll waits for the next output.
  bool pendingWrap = false;
  std::uint8_t colour = kLightGreyOnBlack;
};

struct KeyLookahead {
  bool held = false;
  Key key;
};

// Starts the console on the host's display and keyboard: the size is taken from the display;
// the cursor starts at row 1, column 1.
void StartConsole();

const ConsoleState& CurrentConsoleState();

// Blanks every cell in the text colour and puts the cursor at row 1, column 1.
void ClearScreen();

// Writes the text at the cursor. A text that does not fit in the rest of the row but fits in
// a whole row starts on the next row; a longer one starts where the cursor is. Each byte is
// one cell showing its code page 437 glyph; no byte moves the cursor by itself.
void PrintText(std::string_view text);

// Writes the text by the same rules but without moving a text that does not fit.
void PutText(std::string_view text);

// Writes a sign (blank or minus), the decimal digits and a blank, as PrintText does.
void PrintNumber(std::int16_t value);

// The sign and the digits of `value`, with no trailing blank.
std::string NumberText(std::int64_t value);

// Moves the cursor to column 1 of the next row, scrolling on the bottom row.
void EndLine();

// Sends what the screen has waiting, so that it shows during a long step that follows (a pass
// over the file, another program).
void ShowPendingOutput();

// Takes the cursor from where another program's output left it, when the display can tell,
// so that what follows comes below that output instead of over it.
void FollowProgramOutput();

// Shows the output of a program run apart from the terminal at the cursor, as text
// (ProgramText): each character in its cell, where the cursor moves on as PutText moves it; a
// carriage return to column 1, a line feed as EndLine, a backspace one column back, a tab in
// blanks up to the next column 8n+1 of the row. The screen is sent at once.
void ShowProgramOutput(std::string_view bytes);

// The console as the place such a program's output goes (for the host's program runner).
class ConsoleProgramOutput : public ProgramOutput {
 public:
  void Show(std::string_view bytes) override { ShowProgramOutput(bytes); }
};

// Discards every key that is waiting.
void FlushKeyboard();

// Returns as soon as a key is available, leaving it for ReadKey. Also returns when no key
// will ever come (end of input); ReadKey then gives the empty text.
void WaitForKey();

// The next key without waiting: one byte, or 0x00 and the scan code for an extended key;
// empty when no key is available.
std::string ReadKey();

// Capitals for a..z and for the seven code page 437 letters that have them.
std::string UpperCase(std::string_view text);

}  // namespace cdonline
