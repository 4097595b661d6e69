// A screen of cells in memory and a keyboard of scripted keys, for tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"

namespace cdonline {

class MemoryDisplay : public Display {
 public:
  struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t attribute = kLightGreyOnBlack;
  };

  explicit MemoryDisplay(ScreenSize size = {});

  ScreenSize Size() const override { return size_; }
  void PutCell(int row, int col, std::uint8_t glyph, std::uint8_t attribute) override;
  void SetCursor(int row, int col) override;
  void ScrollUp(std::uint8_t attribute) override;
  void Clear(std::uint8_t attribute) override;
  void Flush() override { ++flushes_; }
  void RestoreCursorShape() override { ++cursorShapeRestores_; }
  std::optional<CellPosition> CursorAfterProgram() override { return cursorAfterProgram; }
  void Finish() override { finished_ = true; }

  // What CursorAfterProgram answers: where a test's stand-in program left the cursor.
  std::optional<CellPosition> cursorAfterProgram;

  const Cell& At(int row, int col) const;
  // The bytes of one row, trailing blanks kept.
  std::string Row(int row) const;
  // Every row with trailing blanks removed, one entry per row.
  std::vector<std::string> Rows() const;
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  int Scrolls() const { return scrolls_; }
  int Flushes() const { return flushes_; }
  int CursorShapeRestores() const { return cursorShapeRestores_; }
  bool Finished() const { return finished_; }

 private:
  Cell& CellAt(int row, int col);

  ScreenSize size_;
  std::vector<Cell> cells_;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  int scrolls_ = 0;
  int flushes_ = 0;
  int cursorShapeRestores_ = 0;
  bool finished_ = false;
};

// Keys given by a test. Keys marked "waiting" are there at once (PollKey sees them); keys
// marked "later" arrive only when the program waits for one. When both are used up, the
// keyboard reports the end of input.
class ScriptedKeyboard : public Keyboard {
 public:
  void AddWaitingKey(Key key) { waiting_.push_back(key); }
  void AddLaterKey(Key key) { later_.push_back(key); }
  std::optional<Key> PollKey() override;
  std::optional<Key> WaitKey() override;
  int Waits() const { return waits_; }

 private:
  std::deque<Key> waiting_;
  std::deque<Key> later_;
  int waits_ = 0;
};

}  // namespace cdonline
