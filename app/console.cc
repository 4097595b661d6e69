/*
 * Tracks the cursor of a character screen, writes to the host's display cell by cell, and reads
 * the host's keyboard through a look-ahead of one key. Printed text and the output of other
 * programs both go through PutText, which wraps and scrolls. A wrap out of the last cell of the
 * bottom row is put off until more output comes, so the top row is not lost early. The state lives
 * in variables of this file, and StartConsole has to run first to take the real screen size.
 */
#include "app/console.h"

#include <algorithm>

#include "platform/base/ascii_case.h"
#include "platform/host/host.h"
#include "platform/terminal/program_text.h"

namespace cdonline {
namespace {

ConsoleState g_state;
KeyLookahead g_lookahead;
ProgramText g_programText;  // another program's output, where the last piece stopped
constexpr int kTabWidth = 8;
Display& Screen() { return CurrentHost().display; }
Keyboard& Keys() { return CurrentHost().keyboard; }

void Scroll() { Screen().ScrollUp(g_state.colour); }

// While a wrap is pending the visible cursor stays in the last cell of the bottom row.
void ShowCursor() {
  Screen().SetCursor(g_state.row, g_state.pendingWrap ? g_state.width : g_state.col);
}

void ScrollIfPendingWrap() {
  if (!g_state.pendingWrap) return;
  Scroll();
  g_state.pendingWrap = false;
  g_state.row = g_state.height;
  g_state.col = 1;
}

// Moves on after one cell was written. On an 80 by 25 screen, a cell in column 80 of row 25
// scrolls at once when more text follows; when it was the last one, only the flag is set and the
// scroll waits.
void AdvanceAfterCell(bool moreFollow) {
  if (++g_state.col <= g_state.width) return;
  if (g_state.row < g_state.height) {
    ++g_state.row;
    g_state.col = 1;
  } else if (moreFollow) {
    Scroll();
    g_state.col = 1;
  } else {
    g_state.pendingWrap = true;
    g_state.col = 1;
  }
  ShowCursor();
}

std::optional<Key> TakeKey() {
  if (g_lookahead.held) {
    g_lookahead.held = false;
    return g_lookahead.key;
  }
  return Keys().PollKey();
}

}  // namespace

void StartConsole() {
  ScreenSize size = Screen().Size();
  g_state = ConsoleState{};
  g_state.width = size.width;
  g_state.height = size.height;
  g_lookahead = KeyLookahead{};
  g_programText = ProgramText{};
}

const ConsoleState& CurrentConsoleState() { return g_state; }

void ClearScreen() {
  Screen().Clear(g_state.colour);
  g_state.row = 1;
  g_state.col = 1;
  // Left set, the flag would make the next text scroll the empty screen and start on the bottom
  // row.
  g_state.pendingWrap = false;
  ShowCursor();
}

void PutText(std::string_view text) {
  if (text.empty()) return;
  ScrollIfPendingWrap();
  for (size_t i = 0; i < text.size(); ++i) {
    Screen().PutCell(g_state.row, g_state.col, static_cast<std::uint8_t>(text[i]), g_state.colour);
    AdvanceAfterCell(i + 1 < text.size());
  }
  ShowCursor();
}

void PrintText(std::string_view text) {
  auto length = static_cast<int>(text.size());
  int col = g_state.pendingWrap ? 0 : g_state.col;
  // At column 75 of 80, a text of 6 ends in column 80 and stays; one of 7 would end in 81 and
  // moves to the next row.
  if (col + length - 1 > g_state.width && length <= g_state.width) EndLine();
  PutText(text);
}

std::string NumberText(std::int64_t value) {
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  return text;
}

void PrintNumber(std::int16_t value) { PrintText(NumberText(value) + " "); }

void EndLine() {
  // After a text that exactly filled the bottom row this scrolls, and the branch below scrolls
  // again, which leaves one blank row under that text.
  ScrollIfPendingWrap();
  if (g_state.row < g_state.height) {
    ++g_state.row;
  } else {
    Scroll();
  }
  g_state.col = 1;
  ShowCursor();
}

void ShowPendingOutput() { Screen().Flush(); }

void FollowProgramOutput() {
  std::optional<CellPosition> at = Screen().CursorAfterProgram();
  if (!at) return;
  g_state.row = at->row;  // within the screen: the display keeps it so
  g_state.col = at->col;
  g_state.pendingWrap = false;
  ShowCursor();
}

void ShowProgramOutput(std::string_view bytes) {
  std::string glyphs;
  auto putGlyphs = [&glyphs] {
    PutText(glyphs);
    glyphs.clear();
  };
  for (const TextPiece& piece : g_programText.Take(bytes)) {
    if (piece.step == TextStep::kGlyph) {
      glyphs += static_cast<char>(piece.glyph);
      continue;
    }
    // Glyphs collected so far go out before the control step, since it acts on the cursor position
    // they lead to.
    putGlyphs();
    switch (piece.step) {
      case TextStep::kCarriageReturn:
        ScrollIfPendingWrap();
        g_state.col = 1;
        break;
      case TextStep::kLineFeed:
        EndLine();
        break;
      case TextStep::kBackspace:
        // Only the cursor moves: the cell keeps its character, and column 1 is never left
        // backwards.
        if (!g_state.pendingWrap && g_state.col > 1) --g_state.col;
        break;
      case TextStep::kTab: {
        int col = g_state.pendingWrap ? 1 : g_state.col;
        // From column 10 this gives 8 - 9 % 8 = 7 blanks, up to column 17. The second bound stops
        // the blanks at the end of the row.
        int blanks = std::min(kTabWidth - (col - 1) % kTabWidth, g_state.width - col + 1);
        PutText(std::string(static_cast<size_t>(blanks), ' '));
        break;
      }
      case TextStep::kGlyph:
        break;
    }
    ShowCursor();
  }
  putGlyphs();
  Screen().Flush();
}

void FlushKeyboard() {
  while (!ReadKey().empty()) {
  }
}

// A key polled here is kept in the look-ahead, where ReadKey takes it before it asks the keyboard
// again.
void WaitForKey() {
  if (g_lookahead.held) return;
  if (auto key = Keys().PollKey()) {
    g_lookahead = {true, *key};
    return;
  }
  // The screen is sent before the blocking wait, so that a question is visible while its answer is
  // awaited.
  Screen().Flush();
  if (auto key = Keys().WaitKey()) g_lookahead = {true, *key};
}

std::string ReadKey() {
  std::optional<Key> key = TakeKey();
  if (!key) return {};
  // The separate cursor block of an extended keyboard reports 0xE0 where others report 0.
  std::uint8_t character = key->character == 0xE0 && key->scan != 0 ? 0 : key->character;
  if (character != 0) return std::string(1, static_cast<char>(character));
  // The braces build a text of two bytes; a C string starting with a zero byte would come out
  // empty.
  return std::string{'\0', static_cast<char>(key->scan)};
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    auto byte = static_cast<std::uint8_t>(c);
    std::uint8_t upper = byte;
    if (byte < 0x80) {
      upper = static_cast<std::uint8_t>(AsciiUpper(c));
    } else {
      switch (byte) {
        case 0x84:
          upper = 0x8E;
          break;
        case 0x94:
          upper = 0x99;
          break;
        case 0x81:
          upper = 0x9A;
          break;
        case 0x82:
          upper = 0x90;
          break;
        case 0xA4:
          upper = 0xA5;
          break;
        case 0x86:
          upper = 0x8F;
          break;
        case 0x87:
          upper = 0x80;
          break;
        default:
          break;
      }
    }
    c = static_cast<char>(upper);
  }
  return result;
}

}  // namespace cdonline
