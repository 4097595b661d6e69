#include "platform/terminal_mode.h"

#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/fd_io.h"
#include "platform/signals.h"

namespace cdonline {
namespace {

// Read by the signal handlers, so plain data only. Raw mode is wanted from EnterRawMode to
// LeaveRawMode; it is applied only while this program is in the terminal's foreground.
int g_fd = -1;
volatile sig_atomic_t g_wanted = 0;
volatile sig_atomic_t g_applied = 0;
volatile sig_atomic_t g_continued = 0;
bool g_continueCaught = false;
termios g_saved{};
termios g_rawMode{};
std::array<char, 128> g_resetBytes{};
size_t g_resetLength = 0;
bool g_handlersInstalled = false;
std::terminate_handler g_previousTerminate = nullptr;

// Async-signal-safe: tcgetpgrp and getpgrp only. A terminal that is not this program's
// controlling terminal (or no longer anyone's) knows no foreground: nothing to wait for.
bool InForeground() { return InTerminalForeground(g_fd); }

// Async-signal-safe: tcsetattr and write only.
void RestoreSavedMode() {
  if (g_applied == 0) return;
  tcsetattr(g_fd, TCSAFLUSH, &g_saved);
  ssize_t ignored = write(g_fd, g_resetBytes.data(), g_resetLength);
  (void)ignored;
  g_applied = 0;
}

// Async-signal-safe. What was typed while raw mode was off was typed to a terminal in its
// normal mode, for whoever had it then: it is dropped, not taken as an answer.
void ApplyRawMode() {
  if (tcsetattr(g_fd, TCSAFLUSH, &g_rawMode) == 0) g_applied = 1;
}

// Installed with SA_RESETHAND: once the mode is back, the signal is raised again and ends the
// program as it would have without this handler (a fault re-runs the failing instruction).
void RestoreAndEnd(int signalNumber) {
  RestoreSavedMode();
  g_wanted = 0;
  std::raise(signalNumber);
}

// Continued: in the foreground raw mode is taken again and the screen wants a redraw. In the
// background (`bg`) the terminal belongs to the shell: it is left alone, and the shell's `fg`
// continues this program once more, in the foreground.
void Continued(int) {
  int savedErrno = errno;
  if (g_wanted != 0 && InForeground()) {
    if (g_applied == 0) ApplyRawMode();
    g_continued = 1;
  }
  errno = savedErrno;
}

void StopCooked(int) {
  int savedErrno = errno;
  RestoreSavedMode();
  StopByDefaultAction();
  // Continued, or never stopped (the system drops a stop for a process group that no shell
  // controls): either way the run goes on, in raw mode again where it has the terminal.
  Continued(SIGCONT);
  errno = savedErrno;
}

void RestoreAndTerminate() {
  RestoreSavedMode();
  g_wanted = 0;
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void InstallHandlers() {
  if (g_handlersInstalled) return;
  g_handlersInstalled = true;
  CatchEndingSignals(RestoreAndEnd);
  CatchIfDefault(SIGTSTP, StopCooked, SA_RESTART);
  g_continueCaught = CatchIfDefault(SIGCONT, Continued, 0);
  g_previousTerminate = std::set_terminate(RestoreAndTerminate);
}

}  // namespace

bool EnterRawMode(int fd, const std::string& resetBytes) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  InstallHandlers();
  SignalsHeld held;
  g_fd = fd;
  g_saved = saved;
  g_rawMode = raw;
  g_resetLength = std::min(resetBytes.size(), g_resetBytes.size());
  std::copy_n(resetBytes.begin(), g_resetLength, g_resetBytes.begin());
  // Started in the background: raw mode waits for the foreground (WaitForForeground).
  if (InForeground() && tcsetattr(fd, TCSAFLUSH, &g_rawMode) != 0) return false;
  g_applied = InForeground() ? 1 : 0;
  g_wanted = 1;
  return true;
}

void LeaveRawMode() {
  SignalsHeld held;
  g_wanted = 0;
  // Signals are held, so a change from the background would not stop this program: it is
  // never made there (the mode then is the shell's already).
  if (g_applied == 0 || !InForeground()) return;
  tcsetattr(g_fd, TCSADRAIN, &g_saved);
  g_applied = 0;
}

void ReenterRawMode() {
  SignalsHeld held;
  if (g_wanted != 0 || g_fd < 0) return;
  g_wanted = 1;
  if (g_applied == 0 && InForeground() && tcsetattr(g_fd, TCSADRAIN, &g_rawMode) == 0) {
    g_applied = 1;
  }
}

void DiscardInput() {
  if (g_fd >= 0 && InForeground()) tcflush(g_fd, TCIFLUSH);
}

bool WaitForForeground() {
  if (g_fd < 0 || !g_continueCaught) return false;
  sigset_t continued, previous;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  sigprocmask(SIG_BLOCK, &continued, &previous);
  bool waited = false;
  while (!InForeground()) {
    // Held until here, so a continue that comes between the test and the wait still ends it.
    sigset_t waiting = previous;
    sigdelset(&waiting, SIGCONT);
    sigsuspend(&waiting);
    waited = true;
  }
  if (g_wanted != 0 && g_applied == 0) {
    ApplyRawMode();
    g_continued = 1;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return waited;
}

bool TakeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

}  // namespace cdonline
