#include "platform/terminal/plain_console.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "platform/base/fd_io.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_mode.h"

namespace cdonline {
namespace {
// Written out once this much is waiting: few writes, and a buffer that stays small.
constexpr size_t kFlushThreshold = 8 * 1024;

// The two bytes whose glyph is a blank: the space and 0x00.
bool ShowsBlank(std::uint8_t glyph) { return glyph == ' ' || glyph == 0; }

bool IsPrintableAscii(std::uint8_t glyph) { return glyph >= 0x20 && glyph < 0x7F; }

}  // namespace

PlainDisplay::PlainDisplay(int fd, ScreenSize size)
    : fd_(fd), size_(size), cells_(static_cast<size_t>(size.width * size.height), ' ') {}

std::uint8_t& PlainDisplay::CellAt(int row, int col) {
  return cells_[static_cast<size_t>((row - 1) * size_.width + (col - 1))];
}

void PlainDisplay::PutCell(int row, int col, std::uint8_t glyph, std::uint8_t) {
  CellAt(row, col) = glyph;
}

void PlainDisplay::WriteRow(int row) {
  const std::uint8_t* cells = &CellAt(row, 1);
  int last = size_.width;
  while (last >= 1 && ShowsBlank(cells[last - 1])) --last;
  // Runs of printable ASCII, which are their own UTF-8, go out whole: a run writes a row per
  // record, and the glyph table for each of its cells was most of the run's own work.
  for (int col = 0; col < last;) {
    int end = col;
    while (end < last && IsPrintableAscii(cells[end])) ++end;
    pending_.append(reinterpret_cast<const char*>(cells + col), static_cast<size_t>(end - col));
    if (end < last) AppendCp437AsUtf8(cells[end++], pending_);
    col = end;
  }
  pending_.push_back('\n');
  if (pending_.size() >= kFlushThreshold) Flush();
}

void PlainDisplay::WriteCursorRowIfNotBlank() {
  for (int col = 1; col <= size_.width; ++col) {
    if (!ShowsBlank(CellAt(cursorRow_, col))) {
      WriteRow(cursorRow_);
      return;
    }
  }
}

void PlainDisplay::SetCursor(int row, int) {
  if (row != cursorRow_) WriteRow(cursorRow_);
  cursorRow_ = row;
}

void PlainDisplay::ScrollUp(std::uint8_t) {
  WriteRow(cursorRow_);
  auto width = static_cast<ptrdiff_t>(size_.width);
  std::move(cells_.begin() + width, cells_.end(), cells_.begin());
  std::fill(cells_.end() - width, cells_.end(), ' ');
}

void PlainDisplay::Clear(std::uint8_t) {
  WriteCursorRowIfNotBlank();
  std::fill(cells_.begin(), cells_.end(), ' ');
  cursorRow_ = 1;
}

void PlainDisplay::Flush() {
  // A reader that went away (a closed pipe) must not stop the run: the output is dropped.
  // A reader that went away (a closed pipe) chose to stop reading; anything else is a loss.
  if (!WriteAll(fd_, pending_) && errno != EPIPE) lost_ = true;
  pending_.clear();
}

void PlainDisplay::Finish() {
  WriteCursorRowIfNotBlank();
  Flush();
}

PlainKeyboard::PlainKeyboard(int fd)
    : fd_(fd),
      terminal_(fd >= 0 && isatty(fd) != 0),
      // The xterm forms of the keys: plain mode has no terminfo entry to add to them.
      input_(fd, BuildKeyTable([](const char*) -> const char* { return nullptr; }),
             [this] { mode_.WaitForForeground(); }) {}

bool PlainKeyboard::KeysFromTerminal() {
  if (!terminal_) return false;
  // Taken once for the question, dropping what was typed before it; in the background it
  // waits for the foreground before the first read.
  if (!mode_.IsOpen() && !mode_.OpenKeyAtATime(fd_)) terminal_ = false;
  return terminal_;
}

std::optional<Key> PlainKeyboard::PollKey() {
  if (!KeysFromTerminal()) return std::nullopt;
  return input_.Take(KeyInput::Wait::kNone);
}

std::optional<Key> PlainKeyboard::WaitKey() {
  if (!KeysFromTerminal()) {
    unsigned char byte = 0;
    if (ReadRetrying(fd_, &byte, 1) != 1) return std::nullopt;
    return Key{byte, 0};
  }
  std::optional<Key> key = input_.Take(KeyInput::Wait::kForever);
  // The key is the answer: the terminal goes back to its normal mode at once, for the
  // interpreter and whatever runs after, and the rest of what came with the key (an escape
  // sequence's tail) is dropped with it.
  input_.Drop();
  mode_.Close();
  return key;
}

}  // namespace cdonline
