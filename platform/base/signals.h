// The signals that end a program, caught so that it can put things right first, and a way
// to hold every signal off while it changes what a handler reads.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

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

// Outside the terminal's foreground, stops this program's process group (SIGTTOU, as the
// terminal stops a background job that uses it) and returns once it is continued: the shell
// sees a stopped job, and its `fg` gives it the terminal and continues it. In the foreground it
// returns at once. False where no stop can happen: SIGTTOU not at its default action, or a
// process group that no shell controls (orphaned), which the system never stops.
bool StopUnlessInForeground(int fd);

// Whether this program's process group is the foreground of the terminal `fd`; true where
// the terminal is not the program's controlling terminal, so that there is nobody to yield to.
// Async-signal-safe.
bool InTerminalForeground(int fd);

// Signals as a set of bits, signal n at bit n - 1.
using SignalBits = std::uint64_t;

// A signal's name: "SIGINT" for 2, the real-time signals by their place after SIGRTMIN
// ("SIGRTMIN+3"), "signal N" for any other without a name.
std::string SignalName(int signalNumber);

// The names of the signals, joined by ", "; empty for none.
std::string SignalNames(SignalBits signals);

// For a step that must not be cut short by a polite request to end: every signal whose default
// ends the program, that a process can hold and that is neither ignored nor held already
// (SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
// the real-time signals, ...) waits while this object lives. When it goes, on every way out,
// the signals that came meanwhile are taken, so they no longer end the program, and added to
// `taken`; the program then goes on to its end. Not held: SIGKILL, which nothing can hold;
// faults such as SIGSEGV, SIGABRT and SIGSYS, which come from the program itself; SIGXFSZ,
// which comes with the failing write past a file-size limit; the stop and continue signals.
class EndingSignalsHeld {
 public:
  explicit EndingSignalsHeld(SignalBits& taken);
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  SignalBits& taken_;
  sigset_t held_;
  sigset_t previous_;
};

// The breaks a terminal sends (SIGINT and SIGQUIT) handled by `action` for the lifetime of
// this object, and with `held` also held then; on every way out their actions and the signal
// mask are given back as they were.
class BreaksHandled {
 public:
  BreaksHandled(const struct sigaction& action, bool held);
  ~BreaksHandled();
  BreaksHandled(const BreaksHandled&) = delete;
  BreaksHandled& operator=(const BreaksHandled&) = delete;
  // The mask as it was before, with the breaks let in: for a wait that takes them (ppoll).
  const sigset_t* MaskLettingBreaksIn() const { return &letIn_; }

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
  sigset_t savedMask_{};
  sigset_t letIn_{};
};

// The breaks ignored, as system(3) has them while it waits for its program.
struct sigaction IgnoringAction();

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
