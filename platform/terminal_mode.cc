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

// Read by the signal handlers, so plain data only.
int g_fd = -1;
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_continued = 0;
termios g_saved{};
termios g_rawMode{};
std::array<char, 128> g_resetBytes{};
size_t g_resetLength = 0;
bool g_handlersInstalled = false;
std::terminate_handler g_previousTerminate = nullptr;

// Async-signal-safe: tcsetattr and write only.
void RestoreSavedMode() {
  if (g_raw == 0) return;
  tcsetattr(g_fd, TCSAFLUSH, &g_saved);
  ssize_t ignored = write(g_fd, g_resetBytes.data(), g_resetLength);
  (void)ignored;
}

// Installed with SA_RESETHAND: once the mode is back, the signal is raised again and ends the
// program as it would have without this handler (a fault re-runs the failing instruction).
void RestoreAndEnd(int signalNumber) {
  RestoreSavedMode();
  g_raw = 0;
  std::raise(signalNumber);
}

void ContinueRaw(int) {
  int savedErrno = errno;
  if (g_raw != 0) {
    // What was typed while stopped was typed to a terminal in its normal mode, for whoever
    // had it then: it is dropped, not taken as an answer.
    tcsetattr(g_fd, TCSAFLUSH, &g_rawMode);
    g_continued = 1;
  }
  errno = savedErrno;
}

void StopCooked(int) {
  int savedErrno = errno;
  RestoreSavedMode();
  // Stop by the default action, then take the handler back after SIGCONT.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp, previous;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  std::raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &previous);  // the stop happens here
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  // Continued, or never stopped (the system drops a stop for a process group that no shell
  // controls): either way the run goes on, in raw mode again.
  ContinueRaw(SIGCONT);
  errno = savedErrno;
}

void RestoreAndTerminate() {
  RestoreSavedMode();
  g_raw = 0;
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void InstallHandlers() {
  if (g_handlersInstalled) return;
  g_handlersInstalled = true;
  CatchEndingSignals(RestoreAndEnd);
  CatchIfDefault(SIGTSTP, StopCooked, SA_RESTART);
  CatchIfDefault(SIGCONT, ContinueRaw, 0);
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
  if (tcsetattr(fd, TCSAFLUSH, &g_rawMode) != 0) return false;
  g_raw = 1;
  return true;
}

void LeaveRawMode() {
  SignalsHeld held;
  if (g_raw == 0) return;
  tcsetattr(g_fd, TCSADRAIN, &g_saved);
  g_raw = 0;
}

void ReenterRawMode() {
  SignalsHeld held;
  if (g_raw != 0 || g_fd < 0) return;
  if (tcsetattr(g_fd, TCSADRAIN, &g_rawMode) == 0) g_raw = 1;
}

bool TakeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

}  // namespace cdonline
