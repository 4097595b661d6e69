#include "platform/terminal.h"

#include <unistd.h>

#include <string>

#include "platform/fd_io.h"
#include "platform/terminal_mode.h"
#include "platform/terminfo.h"

namespace cdonline {
namespace {

std::string Capability(const char* name) {
  const char* value = TerminfoString(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(int fd) {
  if (isatty(fd) == 0 || !LoadTerminfo(fd)) return nullptr;
  for (const char* needed : {"cup", "clear", "ind"}) {
    if (TerminfoString(needed) == nullptr) return nullptr;
  }
  // Written whenever a signal gives the mode back: plain attributes and a visible cursor.
  if (!EnterRawMode(fd, Capability("sgr0") + Capability("cnorm"))) return nullptr;
  return std::unique_ptr<Terminal>(new Terminal(fd));
}

Terminal::~Terminal() { Restore(); }

void Terminal::HandOver() {
  WriteAll(fd_, Capability("cnorm"));
  LeaveRawMode();
}

void Terminal::TakeBack() {
  ReenterRawMode();
  if (onTakenBack_) onTakenBack_();
}

void Terminal::Restore() { LeaveRawMode(); }

void Terminal::RedrawIfContinued() {
  if (TakeContinued() && onContinued_) onContinued_();
}

}  // namespace cdonline
