// Raw mode of the terminal: saved and restored in one place, and restored on every way out:
// each signal that ends the program, std::terminate, and a stop (SIGTSTP), after which the
// continued program (SIGCONT) enters raw mode again and asks for a redraw.
#pragma once

#include <string>

namespace cdonline {

// Saves the terminal's mode and switches it to raw mode: no echo, no line editing, no
// signals from keys (Ctrl+C arrives as 0x03), bytes passed out unchanged. `resetBytes` is
// written to the terminal whenever the mode is restored by a signal. False if `fd` is not a
// terminal or its mode cannot be changed. A signal whose action is not the default when this
// is first called (ignored by nohup, or caught by a sanitizer) keeps that action.
bool EnterRawMode(int fd, const std::string& resetBytes);

// Puts the saved mode back (for another program, or at the end). Safe to call twice.
void LeaveRawMode();

// Switches back to raw mode after LeaveRawMode.
void ReenterRawMode();

// True once after the program was stopped and continued in raw mode (the screen wants a
// redraw); false otherwise.
bool TakeContinued();

}  // namespace cdonline
