#include "platform/terminal/terminal.h"

#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "platform/base/fd_io.h"
#include "platform/terminal/terminfo.h"

namespace cdonline {
namespace {

// What waits is sent at least this often while output keeps coming, and once this much
// waits, so the buffer stays small however fast it grows.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);
constexpr size_t kFlushSize = 8 * 1024;

// The signal handlers restore one terminal's mode; a second one would be left raw.
void RefuseSecondTerminal() {
  if (TerminalMode::AnyOpen()) {
    throw std::logic_error("a terminal is open already: close it before another is opened");
  }
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(int fd, std::string* whyNot) {
  RefuseSecondTerminal();
  if (isatty(fd) == 0) return nullptr;
  std::optional<TerminalCapabilities> capabilities = LoadTerminfo(fd);
  if (!capabilities) {
    if (whyNot != nullptr) *whyNot = "has no terminfo entry";
    return nullptr;
  }
  return Open(fd, std::move(*capabilities), whyNot);
}

std::unique_ptr<Terminal> Terminal::Open(int fd, TerminalCapabilities capabilities,
                                         std::string* whyNot) {
  RefuseSecondTerminal();
  for (const char* needed : {"cup", "clear", "ind"}) {
    if (capabilities.String(needed) == nullptr) {
      if (whyNot != nullptr) {
        *whyNot = "names a terminfo entry without cursor addressing, clearing or scrolling (" +
                  std::string(needed) + ")";
      }
      return nullptr;
    }
  }
  std::unique_ptr<Terminal> terminal(new Terminal(fd, std::move(capabilities)));
  // Written whenever a signal gives the mode back: plain attributes and a visible cursor.
  if (!terminal->mode_.Open(fd, terminal->Output("sgr0") + terminal->Output("cnorm"))) {
    if (whyNot != nullptr) *whyNot = "is on a terminal whose mode cannot be changed";
    return nullptr;
  }
  return terminal;
}

Terminal::~Terminal() { Close(); }

std::string Terminal::Parameterised(const char* name, int first, int second) const {
  return FillTerminfoParameters(Text(name), first, second);
}

void Terminal::Append(std::string& out, const std::string& capability, int linesAffected) const {
  AppendTerminfoOutput(out, capability, capabilities_.normalPaddingDue, linesAffected);
}

std::string Terminal::Output(const char* name) const {
  std::string out;
  Append(out, Text(name));
  return out;
}

void Terminal::Put(const std::string& capability, int linesAffected) {
  Append(out_, capability, linesAffected);
}

bool Terminal::FlushDue() const {
  return out_.size() >= kFlushSize ||
         std::chrono::steady_clock::now() - lastFlush_ >= kFlushInterval;
}

void Terminal::Flush() {
  if (!out_.empty()) {
    WaitForForeground();
    WriteAll(fd_, out_);
    out_.clear();
  }
  lastFlush_ = std::chrono::steady_clock::now();
}

void Terminal::WaitForForeground() { mode_.WaitForForeground(); }

void Terminal::HandOver() {
  WaitForForeground();
  Put(Text("cnorm"));
  Flush();
  mode_.Leave();
}

void Terminal::TakeBack() {
  mode_.Reenter();
  ++takeBacks_;
}

void Terminal::DiscardInput() { mode_.DiscardInput(); }

// The stop handler that raw mode installed does it all, as for a SIGTSTP from outside.
void Terminal::Suspend() { std::raise(SIGTSTP); }

void Terminal::Restore() {
  Flush();
  mode_.Leave();
}

void Terminal::Close() { mode_.Close(); }

}  // namespace cdonline
