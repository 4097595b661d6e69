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

namespace cdonline {
namespace {

// Signals whose default action ends the program. SIGINT and SIGQUIT are not among them: raw
// mode turns off the keys that send them, and the driver ignores them.
constexpr std::array kEndingSignals = {
    SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,  SIGSEGV,
    SIGBUS,  SIGFPE, SIGILL,  SIGABRT, SIGTRAP, SIGSYS,  SIGIO,   SIGPWR,    SIGSTKFLT};

// Read by the signal handlers, so plain data only.
int g_fd = -1;
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_continued = 0;
termios g_saved{};
termios g_rawMode{};
std::array<char, 128> g_resetBytes{};
size_t g_resetLength = 0;
bool g_handlersInstalled = false;
bool g_stopHandled = false;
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

bool HasDefaultAction(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_DFL;
}

void Catch(int signalNumber, void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = static_cast<int>(flags);
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

void InstallHandlers() {
  if (g_handlersInstalled) return;
  g_handlersInstalled = true;
  for (int signalNumber : kEndingSignals) {
    if (HasDefaultAction(signalNumber)) Catch(signalNumber, RestoreAndEnd, SA_RESETHAND);
  }
  g_stopHandled = HasDefaultAction(SIGTSTP);
  if (g_stopHandled) Catch(SIGTSTP, StopCooked, SA_RESTART);
  if (HasDefaultAction(SIGCONT)) Catch(SIGCONT, ContinueRaw, 0);
  g_previousTerminate = std::set_terminate(RestoreAndTerminate);
}

// Changes g_raw and the terminal together, with the signals that read them held off.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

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
