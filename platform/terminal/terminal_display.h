// The terminal window as the screen: cells written with cursor addressing on the main
// screen (never the alternate one), so what the run showed stays after it ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/display.h"
#include "platform/terminal/terminal.h"

namespace cdonline {

struct TerminalOptions {
  bool colour = true;  // light grey on black; off when NO_COLOR is set
};

class TerminalDisplay : public Display {
 public:
  // A display on `terminal`, which must outlive it.
  TerminalDisplay(Terminal& terminal, TerminalOptions options);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  ScreenSize Size() const override { return size_; }
  void PutCell(int row, int col, std::uint8_t glyph, std::uint8_t attribute) override;
  void SetCursor(int row, int col) override;
  void ScrollUp(std::uint8_t attribute) override;
  void Clear(std::uint8_t attribute) override;
  void Flush() override;
  void RestoreCursorShape() override;
  // Asked of the terminal itself (u7), since the other program's output is not known. With
  // no answer, the start of the bottom row, which is below all of that output.
  std::optional<CellPosition> CursorAfterProgram() override;
  // Also clears from the cursor to the end of the screen with the attributes reset (sgr0,
  // then ed, where the terminal has it): the run's rows stay, and below them the shell goes
  // on in the terminal's own colours.
  void Finish() override;

 private:
  // As the terminal's entry holds them, padding included: each is sent with Put.
  struct Capabilities {
    std::string clear, carriageReturn, cursorDown, scrollForward, cursorNormal;
    std::string attributesOff, colour, autoMarginsOff, autoMarginsOn, cursorReport, clearToEnd;
    bool autoMargins = false, lateWrap = false;
  };
  static constexpr int kUnknown = 0;

  // Puts a capability in the terminal's output through its output routine, so its padding is
  // honoured.
  void Put(const std::string& capability, int linesAffected = 1);
  void MoveTo(int row, int col);
  void ForgetScreen();
  // Shows again every cell known to be on the screen, after the terminal was taken away.
  void Redraw();
  void FlushIfDue();
  // Has the terminal send what waits, with the cursor where it is wanted.
  void Send();
  // What an erase leaves in a cell: a blank, or one still to be written in colour.
  int ErasedGlyph() const;
  // Writes each blank that the terminal shows in its default colours as a blank in colour.
  void PaintErasedBlanks();
  int& Shown(int row, int col);

  // Asked of the terminal before each step: after another program had it, what that program
  // left on the screen is not known, and the cursor stands where it left it (TakenBack).
  void LookForTakeBack();
  void TakenBack();
  // Asked before output is sent: once the program was continued after a stop, everything
  // known to be on the screen is shown again.
  void RedrawIfContinued();
  // Before the terminal is given back after a cursor query that went unanswered: its late
  // answer and whatever else came is dropped.
  void DropLateAnswer();
  // At the end, with the attributes reset: the screen from the cursor to its end cleared in
  // the terminal's own colours, so that the shell goes on in them below what the run showed.
  void ClearBelowCursor();

  Terminal& terminal_;
  ScreenSize size_;
  Capabilities caps_;
  // The glyph each cell shows, -1 when not known, -2 for a blank in the terminal's default
  // colours where the run's are wanted.
  std::vector<int> shown_;
  bool paintBlanks_ = false;
  int realRow_ = kUnknown, realCol_ = kUnknown;
  int cursorRow_ = 1, cursorCol_ = 1;
  // Until something is drawn after another program ran, the cursor stays where that program
  // left it, so that it can still be asked for.
  bool cursorLeftByProgram_ = false;
  bool answerOutstanding_ = false;
  bool finished_ = false;
  // The terminal's counts (Terminal::TakeBacks, Terminal::Continues) when last looked at.
  unsigned seenTakeBacks_ = 0;
  unsigned seenContinues_ = 0;
};

}  // namespace cdonline
