// The character-cell screen. Rows and columns count from 1. Implementations: the terminal
// window (TerminalDisplay), a transcript on standard output (PlainDisplay in plain_console),
// and cells in memory for tests (MemoryDisplay in tests/doubles/memory_console).
#pragma once

#include <cstdint>
#include <optional>

namespace cdonline {

struct CellPosition {
  int row = 1;
  int col = 1;
};

struct ScreenSize {
  int width = 80;
  int height = 25;
};

// The PC text attribute: foreground in the low nibble, background in the high one.
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;

class Display {
 public:
  virtual ~Display() = default;

  // The size at start; it does not change during the run.
  virtual ScreenSize Size() const = 0;
  // Shows the code page 437 glyph of `glyph` with `attribute` in one cell.
  virtual void PutCell(int row, int col, std::uint8_t glyph, std::uint8_t attribute) = 0;
  // Places the visible cursor.
  virtual void SetCursor(int row, int col) = 0;
  // Moves rows 2..height up one row; the bottom row becomes blanks in `attribute`.
  virtual void ScrollUp(std::uint8_t attribute) = 0;
  // Every cell becomes a blank in `attribute`; the cursor goes to row 1, column 1.
  virtual void Clear(std::uint8_t attribute) = 0;
  // Sends whatever is buffered; called before waiting for a key.
  virtual void Flush() = 0;
  // Puts back the cursor shape the screen had at start.
  virtual void RestoreCursorShape() = 0;
  // Where the cursor stands after another program wrote to the screen, when the screen can
  // tell; nothing when no program ran since the last Clear or the screen cannot say.
  virtual std::optional<CellPosition> CursorAfterProgram() { return std::nullopt; }
  // The run is over: send everything and leave the screen as it stands.
  virtual void Finish() = 0;
  // True when some output could not be written (a transcript to a full disk). A terminal that
  // went away is not such a loss: nobody is left to read it.
  virtual bool OutputLost() const { return false; }
};

}  // namespace cdonline
