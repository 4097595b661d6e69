#include "platform/terminal/plain_console.h"

#include <unistd.h>
#include <algorithm>
#include <array>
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

std::optional<Key> PlainKeyboard::WaitKey() {
  if (isatty(fd_) == 0) {
    unsigned char byte = 0;
    if (ReadRetrying(fd_, &byte, 1) != 1) return std::nullopt;
    return Key{byte, 0};
  }
  // A terminal in its normal mode gives a whole line at a time: the answer is its first
  // byte (Enter alone is the Enter key), and the rest is read too, so that nothing typed
  // reaches the next program to read the terminal. Nothing typed is echoed, as a key read
  // from the keyboard is not. The terminal's mode is given back at the end of the read and on
  // every way out; in the background the program first stops until it is in the foreground.
  TerminalMode quiet;
  if (quiet.OpenQuiet(fd_)) quiet.WaitForForeground();
  std::array<unsigned char, 256> line{};
  ssize_t got = ReadRetrying(fd_, line.data(), line.size());
  if (got <= 0) return std::nullopt;
  Key key{line[0] == '\n' ? std::uint8_t{0x0D} : line[0], 0};
  while (got == static_cast<ssize_t>(line.size()) && line[line.size() - 1] != '\n') {
    got = ReadRetrying(fd_, line.data(), line.size());
  }
  return key;
}

}  // namespace cdonline
