#include "platform/terminal/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>

#include "platform/terminal/cp437.h"
#include "platform/terminal/cursor_report.h"

namespace cdonline {
namespace {

// How long an answer to the cursor query that did not come in time is still awaited at the
// end of the run.
constexpr auto kLateAnswerWait = std::chrono::milliseconds(1000);
constexpr int kUnknownGlyph = -1;
// A blank that a terminal without back_color_erase shows in its own default colours: it is
// written as a blank in the run's colours before the output is sent.
constexpr int kUncolouredBlank = -2;

ScreenSize WindowSize(int fd) {
  winsize window{};
  if (ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    return {window.ws_col, window.ws_row};
  }
  return {};
}

}  // namespace

TerminalDisplay::TerminalDisplay(Terminal& terminal, TerminalOptions options)
    : terminal_(terminal), size_(WindowSize(terminal.Fd())) {
  caps_.clear = terminal.Text("clear");
  caps_.carriageReturn = terminal.Text("cr");
  caps_.cursorDown = terminal.Text("cud1");
  caps_.scrollForward = terminal.Text("ind");
  caps_.cursorNormal = terminal.Text("cnorm");
  caps_.attributesOff = terminal.Text("sgr0");
  caps_.autoMarginsOff = terminal.Text("rmam");
  caps_.autoMarginsOn = terminal.Text("smam");
  caps_.cursorReport = terminal.Text("u7");
  caps_.clearToEnd = terminal.Text("ed");
  caps_.autoMargins = terminal.Flag("am");
  caps_.lateWrap = terminal.Flag("xenl");
  if (options.colour) {
    caps_.colour = terminal.Parameterised("setaf", 7) + terminal.Parameterised("setab", 0);
  }
  // An erase in colour leaves default-coloured cells on such a terminal.
  paintBlanks_ = !caps_.colour.empty() && !terminal.Flag("bce");
  shown_.assign(static_cast<size_t>(size_.width * size_.height), kUnknownGlyph);
  seenTakeBacks_ = terminal.TakeBacks();
  seenContinues_ = terminal.Continues();
  Put(caps_.attributesOff);
  Put(caps_.colour);
}

TerminalDisplay::~TerminalDisplay() { Finish(); }

void TerminalDisplay::LookForTakeBack() {
  if (terminal_.TakeBacks() == seenTakeBacks_) return;
  seenTakeBacks_ = terminal_.TakeBacks();
  TakenBack();
}

void TerminalDisplay::RedrawIfContinued() {
  terminal_.WaitForForeground();
  if (terminal_.Continues() == seenContinues_) return;
  seenContinues_ = terminal_.Continues();
  Redraw();
}

void TerminalDisplay::Put(const std::string& capability, int linesAffected) {
  terminal_.Put(capability, linesAffected);
}

int& TerminalDisplay::Shown(int row, int col) {
  return shown_[static_cast<size_t>((row - 1) * size_.width + (col - 1))];
}

void TerminalDisplay::ForgetScreen() {
  std::fill(shown_.begin(), shown_.end(), kUnknownGlyph);
  realRow_ = realCol_ = kUnknown;
}

// Moves the terminal's cursor with the fewest bytes: nothing, a carriage return, a
// carriage return and a line feed, or full cursor addressing.
void TerminalDisplay::MoveTo(int row, int col) {
  if (row == realRow_ && col == realCol_) return;
  if (col == 1 && row == realRow_ && !caps_.carriageReturn.empty()) {
    Put(caps_.carriageReturn);
  } else if (col == 1 && realRow_ != kUnknown && row == realRow_ + 1 &&
             !caps_.carriageReturn.empty() && !caps_.cursorDown.empty()) {
    Put(caps_.carriageReturn);
    Put(caps_.cursorDown);
  } else {
    Put(terminal_.Parameterised("cup", row - 1, col - 1));
  }
  realRow_ = row;
  realCol_ = col;
}

void TerminalDisplay::PutCell(int row, int col, std::uint8_t glyph, std::uint8_t) {
  LookForTakeBack();
  cursorLeftByProgram_ = false;
  int& shown = Shown(row, col);
  // An unchanged cell is skipped, unless the cursor stands on it: writing it then costs less
  // than moving the cursor past it.
  if (shown == glyph && (row != realRow_ || col != realCol_)) return;
  bool bottomRight = row == size_.height && col == size_.width;
  bool wouldScroll = bottomRight && caps_.autoMargins && !caps_.lateWrap;
  if (wouldScroll && caps_.autoMarginsOff.empty()) return;  // this terminal cannot show it
  MoveTo(row, col);
  if (wouldScroll) Put(caps_.autoMarginsOff);
  std::string bytes;
  AppendCp437AsUtf8(glyph, bytes);
  terminal_.PutText(bytes);
  if (wouldScroll) Put(caps_.autoMarginsOn);
  shown = glyph;
  if (col < size_.width) {
    ++realCol_;
  } else {
    realRow_ = realCol_ = kUnknown;  // terminals differ at the right margin
  }
}

void TerminalDisplay::SetCursor(int row, int col) {
  LookForTakeBack();
  cursorRow_ = row;
  cursorCol_ = col;
  FlushIfDue();
}

void TerminalDisplay::ScrollUp(std::uint8_t) {
  LookForTakeBack();
  cursorLeftByProgram_ = false;
  // A line feed on the bottom row scrolls the whole window, as the screen model does.
  MoveTo(size_.height, realRow_ == size_.height && realCol_ != kUnknown ? realCol_ : 1);
  Put(caps_.scrollForward);
  realCol_ = kUnknown;
  auto width = static_cast<ptrdiff_t>(size_.width);
  std::move(shown_.begin() + width, shown_.end(), shown_.begin());
  std::fill(shown_.end() - width, shown_.end(), ErasedGlyph());
}

int TerminalDisplay::ErasedGlyph() const { return paintBlanks_ ? kUncolouredBlank : ' '; }

void TerminalDisplay::Clear(std::uint8_t) {
  LookForTakeBack();
  // Without colour the clear is made with the attributes reset, so every cell shows the
  // terminal's own colours.
  Put(caps_.attributesOff);
  Put(caps_.colour);
  Put(caps_.clear, size_.height);
  std::fill(shown_.begin(), shown_.end(), ErasedGlyph());
  realRow_ = realCol_ = 1;
  cursorRow_ = cursorCol_ = 1;
  cursorLeftByProgram_ = false;
}

void TerminalDisplay::Redraw() {
  std::vector<int> cells = shown_;
  Put(caps_.attributesOff);
  Put(caps_.colour);
  Put(caps_.clear, size_.height);
  std::fill(shown_.begin(), shown_.end(), ErasedGlyph());
  realRow_ = realCol_ = 1;
  for (int row = 1; row <= size_.height; ++row) {
    for (int col = 1; col <= size_.width; ++col) {
      int glyph = cells[static_cast<size_t>((row - 1) * size_.width + (col - 1))];
      if (glyph >= 0 && glyph != ' ') {
        PutCell(row, col, static_cast<std::uint8_t>(glyph), kLightGreyOnBlack);
      }
    }
  }
  cursorLeftByProgram_ = false;
}

void TerminalDisplay::FlushIfDue() {
  if (terminal_.FlushDue()) Flush();
}

void TerminalDisplay::PaintErasedBlanks() {
  if (!paintBlanks_) return;
  for (int row = 1; row <= size_.height; ++row) {
    for (int col = 1; col <= size_.width; ++col) {
      if (Shown(row, col) == kUncolouredBlank) PutCell(row, col, ' ', kLightGreyOnBlack);
    }
  }
}

void TerminalDisplay::Flush() {
  LookForTakeBack();
  RedrawIfContinued();
  Send();
}

void TerminalDisplay::Send() {
  PaintErasedBlanks();
  if (!cursorLeftByProgram_) MoveTo(cursorRow_, cursorCol_);
  terminal_.Flush();
}

void TerminalDisplay::RestoreCursorShape() {
  LookForTakeBack();
  Put(caps_.cursorNormal);
}

void TerminalDisplay::TakenBack() {
  ForgetScreen();
  Put(caps_.attributesOff);
  Put(caps_.colour);
  cursorLeftByProgram_ = true;
}

std::optional<CellPosition> TerminalDisplay::CursorAfterProgram() {
  LookForTakeBack();
  if (!cursorLeftByProgram_) return std::nullopt;
  terminal_.WaitForForeground();
  terminal_.Flush();
  std::string request;
  terminal_.Append(request, caps_.cursorReport);
  std::optional<CellPosition> at = AskCursorPosition(terminal_.Fd(), request);
  cursorLeftByProgram_ = false;
  if (at) {
    at->row = std::min(at->row, size_.height);
    at->col = std::min(at->col, size_.width);
    realRow_ = cursorRow_ = at->row;
    realCol_ = cursorCol_ = at->col;
    return at;
  }
  // Where the program stopped is not known, but no row is below the bottom one: what follows
  // starts there, on a row scrolled in below everything the program wrote.
  answerOutstanding_ = !request.empty();
  realRow_ = realCol_ = kUnknown;
  cursorRow_ = size_.height;
  cursorCol_ = 1;
  return CellPosition{size_.height, 1};
}

void TerminalDisplay::DropLateAnswer() {
  if (!answerOutstanding_) return;
  answerOutstanding_ = false;
  terminal_.WaitForForeground();
  // A slow terminal's answer may still be on its way: it is waited for once more, and all
  // input that came meanwhile is dropped, so that none of it reaches the next program.
  AwaitCursorReport(terminal_.Fd(), kLateAnswerWait);
  terminal_.DiscardInput();
}

void TerminalDisplay::ClearBelowCursor() {
  if (caps_.clearToEnd.empty()) return;
  if (cursorLeftByProgram_) {
    // The cursor stands after the other program's output, where it left it.
    Put(caps_.clearToEnd, size_.height);
    return;
  }
  int row = cursorRow_;
  int col = cursorCol_;
  // A glyph under the cursor is the last cell written, a wrap pending after it: it stays,
  // and the clear starts on the row below, where there is one.
  int underCursor = Shown(row, col);
  if (underCursor >= 0 && underCursor != ' ') {
    if (row == size_.height) return;
    ++row;
    col = 1;
  }
  MoveTo(row, col);
  Put(caps_.clearToEnd, size_.height - row + 1);
  auto from = static_cast<ptrdiff_t>((row - 1) * size_.width + (col - 1));
  std::fill(shown_.begin() + from, shown_.end(), ' ');
}

void TerminalDisplay::Finish() {
  if (finished_) return;
  finished_ = true;
  LookForTakeBack();
  RedrawIfContinued();
  PaintErasedBlanks();  // while the run's colours are still set
  Put(caps_.attributesOff);
  ClearBelowCursor();
  Put(caps_.cursorNormal);
  Flush();
  DropLateAnswer();
  terminal_.Restore();
}

}  // namespace cdonline
