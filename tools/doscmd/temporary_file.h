// The one temporary file that doscmd may hold while it copies, removed when a signal ends the
// program, so that no signal but SIGKILL leaves it behind. Hold signals (platform/base/signals.h,
// SignalsHeld) while a file is made, named or renamed, so that it is never there unnoted.
#pragma once

namespace cdonline {

// Installs the handlers that remove the noted file and then end the program by the same
// signal. A signal that was ignored when the program started stays ignored.
void RemoveTemporaryFileOnSignals();

// Notes the file to remove (call with signals held); a path too long to note is not noted.
void NoteTemporaryFile(const char* path);
void ForgetTemporaryFile();

}  // namespace cdonline
