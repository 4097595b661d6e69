#include "platform/base/signals.h"

#include <unistd.h>

#include <array>

namespace cdonline {
namespace {

constexpr std::array kEndingSignals = {SIGINT,  SIGQUIT, SIGPIPE, SIGTERM,  SIGHUP,    SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                                       SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGABRT,   SIGTRAP,
                                       SIGSYS,  SIGIO,   SIGPWR,  SIGSTKFLT};

sigset_t g_ignoredAtStart;
bool g_ignoredNoted = false;

}  // namespace

void NoteSignalsIgnoredAtStart() {
  sigemptyset(&g_ignoredAtStart);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN) {
      sigaddset(&g_ignoredAtStart, signalNumber);
    }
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

bool InTerminalForeground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace cdonline
