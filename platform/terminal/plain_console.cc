#include "platform/terminal/plain_console.h"

#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "platform/base/fd_io.h"
#include "platform/base/signals.h"
#include "platform/terminal/cp437.h"

namespace cdonline {
namespace {
// Written out once this much is waiting: few writes, and a buffer that stays small.
constexpr size_t kFlushThreshold = 8 * 1024;

// The terminal's mode while an answer is read without echo. Read by the signal handlers, so
// plain data only; set while every signal is held.
int g_echoFd = -1;
volatile sig_atomic_t g_echoOff = 0;
termios g_echoSaved{};
termios g_echoQuiet{};
bool g_echoHandlersInstalled = false;

bool InForeground() { return InTerminalForeground(g_echoFd); }

// Async-signal-safe: tcsetattr only.
void GiveEchoBack() {
  if (g_echoOff != 0) tcsetattr(g_echoFd, TCSANOW, &g_echoSaved);
}

// Installed with SA_RESETHAND: the signal, raised again, then ends the program as it would
// have without this handler.
void GiveEchoBackAndEnd(int signalNumber) {
  GiveEchoBack();
  g_echoOff = 0;
  std::raise(signalNumber);
}

// Continued in the terminal's foreground while still reading: quiet again. A program
// continued in the background leaves the terminal to the foreground's owner; the next
// continue, when it is brought back, comes here again.
void QuietAgain(int) {
  int savedErrno = errno;
  if (g_echoOff != 0 && InForeground()) tcsetattr(g_echoFd, TCSANOW, &g_echoQuiet);
  errno = savedErrno;
}

// Stopped while reading: the shell and whatever runs meanwhile get a terminal that echoes.
void StopWithEcho(int) {
  int savedErrno = errno;
  GiveEchoBack();
  StopByDefaultAction();
  QuietAgain(SIGCONT);
  errno = savedErrno;
}

void InstallEchoHandlers() {
  if (g_echoHandlersInstalled) return;
  g_echoHandlersInstalled = true;
  CatchEndingSignals(GiveEchoBackAndEnd);
  CatchIfDefault(SIGTSTP, StopWithEcho, SA_RESTART);
  CatchIfDefault(SIGCONT, QuietAgain, SA_RESTART);
}

// Echo is off for the lifetime of this object when `fd` is a terminal whose mode can be
// changed, and the mode is given back on every way out: the end of the read, each signal
// that ends the program, and a stop (the continued program reads quietly again).
class EchoOff {
 public:
  explicit EchoOff(int fd) {
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) return;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    InstallEchoHandlers();
    {
      SignalsHeld held;
      g_echoFd = fd;
      g_echoSaved = saved;
      g_echoQuiet = quiet;
      g_echoOff = 1;
    }
    // Not with the signals held: a program in the background is stopped here (SIGTTOU)
    // rather than change the mode under the foreground's feet.
    if (tcsetattr(fd, TCSANOW, &quiet) != 0) g_echoOff = 0;
  }
  ~EchoOff() {
    SignalsHeld held;
    GiveEchoBack();
    g_echoOff = 0;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
};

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
  int last = size_.width;
  while (last >= 1 && Cp437Glyph(CellAt(row, last)) == ' ') --last;
  for (int col = 1; col <= last; ++col) AppendCp437AsUtf8(CellAt(row, col), pending_);
  pending_.push_back('\n');
  if (pending_.size() >= kFlushThreshold) Flush();
}

void PlainDisplay::WriteCursorRowIfNotBlank() {
  for (int col = 1; col <= size_.width; ++col) {
    if (Cp437Glyph(CellAt(cursorRow_, col)) != ' ') {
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
  // from the keyboard is not.
  EchoOff quiet(fd_);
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
