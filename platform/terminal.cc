/*
 * Ties terminfo and raw mode to one object: Open checks the terminal and enters raw mode, and the
 * destructor leaves it. HandOver and TakeBack bracket another program's use of the terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <string>

#include "platform/fd_io.h"
#include "platform/terminal_mode.h"
#include "platform/terminfo.h"

namespace cdonline {

std::unique_ptr<Terminal> Terminal::Open(int fd) {
  if (isatty(fd) == 0 || !LoadTerminfo(fd)) return nullptr;
  // Checked before raw mode is entered, so a refusal here has no mode to undo.
  for (const char* needed : {"cup", "clear", "ind"}) {
    if (TerminfoString(needed) == nullptr) return nullptr;
  }
  // Written whenever a signal gives the mode back: plain attributes and a visible cursor.
  if (!EnterRawMode(fd, TerminfoOutput("sgr0") + TerminfoOutput("cnorm"))) return nullptr;
  return std::unique_ptr<Terminal>(new Terminal(fd));
}

Terminal::~Terminal() { Restore(); }

// The qualifier picks the free function; without it the method would call itself without end.
void Terminal::WaitForForeground() { cdonline::WaitForForeground(); }

void Terminal::HandOver() {
  WaitForForeground();
  WriteAll(fd_, TerminfoOutput("cnorm"));
  LeaveRawMode();
}

void Terminal::TakeBack() {
  ReenterRawMode();
  if (onTakenBack_) onTakenBack_();
}

void Terminal::DiscardInput() { cdonline::DiscardInput(); }

void Terminal::Restore() { LeaveRawMode(); }

void Terminal::RedrawIfContinued() {
  WaitForForeground();
  if (TakeContinued() && onContinued_) onContinued_();
}

}  // namespace cdonline
