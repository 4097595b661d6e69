#include "platform/base/signals.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace cdonline {
namespace {

constexpr std::array kEndingSignals = {SIGINT,  SIGQUIT, SIGPIPE, SIGTERM,  SIGHUP,    SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                                       SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGABRT,   SIGTRAP,
                                       SIGSYS,  SIGIO,   SIGPWR,  SIGSTKFLT};

// What a polite request to end the program can be: every signal whose default action ends it
// and that does not come from the program's own fault (see EndingSignalsHeld).
constexpr std::array kRequestsToEnd = {SIGINT,  SIGQUIT, SIGPIPE, SIGTERM,  SIGHUP,
                                       SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,  SIGVTALRM,
                                       SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

bool IsIgnored(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_IGN;
}

sigset_t g_ignoredAtStart;
bool g_ignoredNoted = false;

}  // namespace

void NoteSignalsIgnoredAtStart() {
  sigemptyset(&g_ignoredAtStart);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (IsIgnored(signalNumber)) sigaddset(&g_ignoredAtStart, signalNumber);
  }
  g_ignoredNoted = true;
}

bool WasIgnoredAtStart(int signalNumber) {
  return g_ignoredNoted && sigismember(&g_ignoredAtStart, signalNumber) == 1;
}

bool CatchIfDefault(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction current {};
  if (sigaction(signalNumber, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != SIG_DFL) {
    return false;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  return sigaction(signalNumber, &action, nullptr) == 0;
}

void CatchEndingSignals(void (*handler)(int)) {
  for (int signalNumber : kEndingSignals) {
    CatchIfDefault(signalNumber, handler, static_cast<int>(SA_RESETHAND));
  }
}

void StopByDefaultAction() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp, previous;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &previous);  // the stop happens here
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
}

bool StopUnlessInForeground(int fd) {
  struct sigaction current {};
  if (sigaction(SIGTTOU, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != SIG_DFL) {
    return false;
  }
  // The kernel tests the foreground and stops the whole group in one step, so an `fg` that
  // comes between a test here and a stop cannot be missed. tcdrain is such a call that changes
  // nothing in the foreground; the signal must not be held, or the call would go through.
  sigset_t stop, previous;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTTOU);
  sigprocmask(SIG_UNBLOCK, &stop, &previous);
  int result = tcdrain(fd);
  int error = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  // Continued, the call was interrupted or went through; anything else (EIO for an orphaned
  // group) means no stop was made.
  return result == 0 || error == EINTR;
}

bool InTerminalForeground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

std::string SignalName(int signalNumber) {
  const char* abbreviation = sigabbrev_np(signalNumber);
  if (abbreviation != nullptr) return std::string("SIG") + abbreviation;
  if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX) {
    return "SIGRTMIN+" + std::to_string(signalNumber - SIGRTMIN);
  }
  return "signal " + std::to_string(signalNumber);
}

std::string SignalNames(SignalBits signals) {
  std::string names;
  for (int signalNumber = 1; signalNumber < NSIG && signalNumber <= 64; ++signalNumber) {
    if ((signals & (SignalBits{1} << (signalNumber - 1))) == 0) continue;
    if (!names.empty()) names += ", ";
    names += SignalName(signalNumber);
  }
  return names;
}

BreaksHandled::BreaksHandled(const struct sigaction& action, bool held) {
  sigset_t breaks;
  sigemptyset(&breaks);
  sigaddset(&breaks, SIGINT);
  sigaddset(&breaks, SIGQUIT);
  sigprocmask(SIG_BLOCK, held ? &breaks : nullptr, &savedMask_);
  letIn_ = savedMask_;
  sigdelset(&letIn_, SIGINT);
  sigdelset(&letIn_, SIGQUIT);
  sigaction(SIGINT, &action, &savedInterrupt_);
  sigaction(SIGQUIT, &action, &savedQuit_);
}

BreaksHandled::~BreaksHandled() {
  sigaction(SIGINT, &savedInterrupt_, nullptr);
  sigaction(SIGQUIT, &savedQuit_, nullptr);
  sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

struct sigaction IgnoringAction() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ignore;
}

EndingSignalsHeld::EndingSignalsHeld(SignalBits& taken) : taken_(taken) {
  sigemptyset(&held_);
  sigprocmask(SIG_BLOCK, nullptr, &previous_);
  auto hold = [this](int signalNumber) {
    // An ignored signal is dropped when it comes, but one held is kept: it would be taken
    // below as if it had been a request to end.
    if (sigismember(&previous_, signalNumber) == 0 && !IsIgnored(signalNumber)) {
      sigaddset(&held_, signalNumber);
    }
  };
  for (int signalNumber : kRequestsToEnd) hold(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) hold(signalNumber);
  sigprocmask(SIG_BLOCK, &held_, nullptr);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  const timespec none{0, 0};
  for (;;) {
    int signalNumber = sigtimedwait(&held_, nullptr, &none);
    if (signalNumber < 0 && errno == EINTR) continue;  // a stop and continue meanwhile
    if (signalNumber <= 0) break;
    if (signalNumber <= 64) taken_ |= SignalBits{1} << (signalNumber - 1);
  }
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace cdonline
