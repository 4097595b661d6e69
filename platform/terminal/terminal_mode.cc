#include "platform/terminal/terminal_mode.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "platform/base/signals.h"

namespace cdonline {
namespace {

// The one way the signal handlers reach the open terminal's mode: set by Open, cleared by
// Close, each with every signal held, so a handler sees a whole mode or none.
std::atomic<TerminalMode*> g_open{nullptr};
static_assert(std::atomic<TerminalMode*>::is_always_lock_free, "read in signal handlers");
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted in signal handlers");

// The handlers are installed once, when the first mode is opened, and stay: with no mode open
// they only end or stop the program as the default action would.
bool g_handlersInstalled = false;
bool g_continueCaught = false;
std::terminate_handler g_previousTerminate = nullptr;

}  // namespace

TerminalMode::~TerminalMode() { Close(); }

bool TerminalMode::AnyOpen() { return g_open.load() != nullptr; }

bool TerminalMode::IsOpen() const { return g_open.load() == this; }

// Async-signal-safe: tcgetpgrp and getpgrp only. A terminal that is not this program's
// controlling terminal (or no longer anyone's) knows no foreground: nothing to wait for.
bool TerminalMode::InForeground() const { return InTerminalForeground(fd_); }

// Async-signal-safe: tcsetattr and write only.
void TerminalMode::RestoreSavedMode() {
  if (applied_ == 0) return;
  tcsetattr(fd_, switchWhen_, &saved_);
  if (resetLength_ > 0) {
    ssize_t ignored = write(fd_, resetBytes_.data(), resetLength_);
    (void)ignored;
  }
  applied_ = 0;
}

// Async-signal-safe. What was typed while raw mode was off was typed to a terminal in its
// normal mode, for whoever had it then: raw mode drops it, not taking it as an answer.
void TerminalMode::ApplyOwnMode() {
  if (tcsetattr(fd_, switchWhen_, &own_) == 0) applied_ = 1;
}

// In the foreground the program's mode is taken again and the screen wants a redraw. In the
// background
// (`bg`) the terminal belongs to the shell: it is left alone, and the shell's `fg` continues
// this program once more, in the foreground.
void TerminalMode::ContinuedInForeground() {
  if (wanted_ != 0 && InForeground()) {
    if (applied_ == 0) ApplyOwnMode();
    continues_.fetch_add(1);
  }
}

// Installed with SA_RESETHAND: once the mode is back, the signal is raised again and ends the
// program as it would have without this handler (a fault re-runs the failing instruction).
void TerminalMode::RestoreAndEnd(int signalNumber) {
  if (TerminalMode* open = g_open.load()) {
    open->RestoreSavedMode();
    open->wanted_ = 0;
  }
  std::raise(signalNumber);
}

void TerminalMode::Continued(int) {
  int savedErrno = errno;
  if (TerminalMode* open = g_open.load()) open->ContinuedInForeground();
  errno = savedErrno;
}

void TerminalMode::StopCooked(int) {
  int savedErrno = errno;
  TerminalMode* open = g_open.load();
  if (open != nullptr) open->RestoreSavedMode();
  StopByDefaultAction();
  // Continued, or never stopped (the system drops a stop for a process group that no shell
  // controls): either way the run goes on, in its own mode again where it has the terminal.
  if (open != nullptr) open->ContinuedInForeground();
  errno = savedErrno;
}

void TerminalMode::RestoreAndTerminate() {
  if (TerminalMode* open = g_open.load()) {
    open->RestoreSavedMode();
    open->wanted_ = 0;
  }
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void TerminalMode::InstallHandlers() {
  if (g_handlersInstalled) return;
  g_handlersInstalled = true;
  CatchEndingSignals(RestoreAndEnd);
  CatchIfDefault(SIGTSTP, StopCooked, SA_RESTART);
  g_continueCaught = CatchIfDefault(SIGCONT, Continued, 0);
  g_previousTerminate = std::set_terminate(RestoreAndTerminate);
}

bool TerminalMode::Open(int fd, const std::string& resetBytes) {
  if (AnyOpen()) return false;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  switchWhen_ = TCSAFLUSH;
  leaveWhen_ = TCSADRAIN;
  return Begin(fd, saved, raw, resetBytes);
}

bool TerminalMode::OpenKeyAtATime(int fd) {
  if (AnyOpen()) return false;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return false;
  termios keys = saved;
  keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  keys.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  keys.c_cc[VINTR] = _POSIX_VDISABLE;
  keys.c_cc[VQUIT] = _POSIX_VDISABLE;
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  switchWhen_ = TCSAFLUSH;
  leaveWhen_ = TCSANOW;
  return Begin(fd, saved, keys, "");
}

bool TerminalMode::Begin(int fd, const termios& saved, const termios& own,
                         const std::string& resetBytes) {
  InstallHandlers();
  SignalsHeld held;
  fd_ = fd;
  saved_ = saved;
  own_ = own;
  resetLength_ = std::min(resetBytes.size(), resetBytes_.size());
  std::copy_n(resetBytes.begin(), resetLength_, resetBytes_.begin());
  // Started in the background: the mode waits for the foreground (WaitForForeground).
  if (InForeground() && tcsetattr(fd, switchWhen_, &own_) != 0) return false;
  applied_ = InForeground() ? 1 : 0;
  wanted_ = 1;
  g_open.store(this);
  return true;
}

void TerminalMode::Close() {
  Leave();
  SignalsHeld held;
  if (g_open.load() == this) g_open.store(nullptr);
}

void TerminalMode::Leave() {
  SignalsHeld held;
  wanted_ = 0;
  // Signals are held, so a change from the background would not stop this program: it is
  // never made there (the mode then is the shell's already).
  if (applied_ == 0 || !InForeground()) return;
  tcsetattr(fd_, leaveWhen_, &saved_);
  applied_ = 0;
}

void TerminalMode::Reenter() {
  SignalsHeld held;
  if (wanted_ != 0 || fd_ < 0) return;
  wanted_ = 1;
  if (applied_ == 0 && InForeground() && tcsetattr(fd_, leaveWhen_, &own_) == 0) applied_ = 1;
}

void TerminalMode::DiscardInput() {
  if (fd_ >= 0 && InForeground()) tcflush(fd_, TCIFLUSH);
}

bool TerminalMode::WaitForForeground() {
  if (fd_ < 0) return false;
  bool waited = false;
  // Stopped, the job is the shell's to bring back: bash's `fg` of a job it thinks is running
  // sends no SIGCONT, so a program that only waited for one would wait for ever.
  while (!InForeground() && StopUnlessInForeground(fd_)) waited = true;
  sigset_t continued, previous;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  sigprocmask(SIG_BLOCK, &continued, &previous);
  while (g_continueCaught && !InForeground()) {
    // Where no stop can be made, a continue in the foreground ends the wait. Held until here,
    // so a continue that comes between the test and the wait still ends it.
    sigset_t waiting = previous;
    sigdelset(&waiting, SIGCONT);
    sigsuspend(&waiting);
    waited = true;
  }
  if (wanted_ != 0 && applied_ == 0 && InForeground()) {
    ApplyOwnMode();
    continues_.fetch_add(1);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return waited;
}

int TerminalMode::SuspendCharacter() const {
  if (fd_ < 0 || (saved_.c_lflag & ISIG) == 0 || saved_.c_cc[VSUSP] == _POSIX_VDISABLE) return -1;
  return saved_.c_cc[VSUSP];
}

}  // namespace cdonline
