// The signals that end a program, caught so that it can put things right first, and a way
// to hold every signal off while it changes what a handler reads.
#pragma once

#include <csignal>

namespace cdonline {

// Installs `handler`, once only (SA_RESETHAND) and with every signal held while it runs, for
// each signal whose default action ends the program (SIGTERM, SIGHUP, SIGINT, SIGUSR1, faults
// such as SIGSEGV, ...) and whose action is still the default: a signal the caller ignored
// (nohup) stays ignored, and a sanitizer's own handler stays in place. The handler ends the
// program by raising its signal again once it has done its work.
void CatchEndingSignals(void (*handler)(int));

// The same for one signal, with `flags` for sigaction; false when its action is not the
// default, so nothing was installed.
bool CatchIfDefault(int signalNumber, void (*handler)(int), int flags);

// Notes which signals the program was started with ignored; call it first thing in main,
// before the program ignores any itself. A program it starts gets those ignored too, as
// system(3) leaves them.
void NoteSignalsIgnoredAtStart();
bool WasIgnoredAtStart(int signalNumber);

// From inside a SIGTSTP handler: stops the program by SIGTSTP's default action and, once it is
// continued (or the system dropped the stop, for a process group no shell controls), puts the
// handler back. Async-signal-safe.
void StopByDefaultAction();

// Whether this program's process group is the foreground of the terminal `fd`; true where
// the terminal is not the program's controlling terminal, so that there is nobody to yield to.
// Async-signal-safe.
bool InTerminalForeground(int fd);

// Every signal that can be held is held for the lifetime of this object.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace cdonline
