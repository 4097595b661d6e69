/*
 * Holds a screen as one vector of cells, row after row, and a keyboard as two queues, so that a
 * test can read back what was drawn and decide when keys arrive. Rows and columns count from 1,
 * and drawing, reading and cursor moves share one bounds check that throws std::out_of_range.
 */
#include "tests/doubles/memory_console.h"

#include <algorithm>
#include <stdexcept>

namespace cdonline {

MemoryDisplay::MemoryDisplay(ScreenSize size)
    : size_(size), cells_(static_cast<size_t>(size.width * size.height)) {}

MemoryDisplay::Cell& MemoryDisplay::CellAt(int row, int col) {
  if (row < 1 || row > size_.height || col < 1 || col > size_.width) {
    throw std::out_of_range("cell outside the screen");
  }
  // On a screen 80 wide, row 2, column 1 is index 80.
  return cells_[static_cast<size_t>((row - 1) * size_.width + (col - 1))];
}

const MemoryDisplay::Cell& MemoryDisplay::At(int row, int col) const {
  // The cast lets both forms share the bounds check; nothing is written through it.
  return const_cast<MemoryDisplay*>(this)->CellAt(row, col);
}

void MemoryDisplay::PutCell(int row, int col, std::uint8_t glyph, std::uint8_t attribute) {
  CellAt(row, col) = Cell{glyph, attribute};
}

void MemoryDisplay::SetCursor(int row, int col) {
  CellAt(row, col);  // checks the position
  cursorRow_ = row;
  cursorCol_ = col;
}

void MemoryDisplay::ScrollUp(std::uint8_t attribute) {
  auto width = static_cast<ptrdiff_t>(size_.width);
  std::move(cells_.begin() + width, cells_.end(), cells_.begin());
  std::fill(cells_.end() - width, cells_.end(), Cell{' ', attribute});
  ++scrolls_;
}

void MemoryDisplay::Clear(std::uint8_t attribute) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute});
  cursorRow_ = 1;
  cursorCol_ = 1;
}

std::string MemoryDisplay::Row(int row) const {
  std::string text;
  for (int col = 1; col <= size_.width; ++col)
    text.push_back(static_cast<char>(At(row, col).glyph));
  return text;
}

std::vector<std::string> MemoryDisplay::Rows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= size_.height; ++row) {
    std::string text = Row(row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::optional<Key> ScriptedKeyboard::PollKey() {
  if (waiting_.empty()) return std::nullopt;
  Key key = waiting_.front();
  waiting_.pop_front();
  return key;
}

std::optional<Key> ScriptedKeyboard::WaitKey() {
  ++waits_;
  // Waiting keys go first; a later key is taken only once they are used up.
  if (!waiting_.empty()) return PollKey();
  if (later_.empty()) return std::nullopt;
  Key key = later_.front();
  later_.pop_front();
  return key;
}

}  // namespace cdonline
