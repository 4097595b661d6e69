// The one temporary file that doscmd may hold while it copies, removed when a signal ends the
// program, so that no signal but SIGKILL leaves it behind.
#pragma once

#include <csignal>

namespace cdonline {

// Installs the handlers that remove the noted file and then end the program by the same
// signal. A signal that was ignored when the program started stays ignored.
void RemoveTemporaryFileOnSignals();

// Blocks the signals that those handlers catch for its lifetime, so that a file is never made
// or renamed without being noted or forgotten.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Notes the file to remove (call with signals held); a path too long to note is not noted.
void NoteTemporaryFile(const char* path);
void ForgetTemporaryFile();

}  // namespace cdonline
