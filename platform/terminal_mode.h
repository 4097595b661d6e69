// Raw mode of the terminal: saved and restored in one place, and restored on every way out,
// SIGTERM and SIGHUP included.
#pragma once

#include <string>

namespace cdonline {

// Saves the terminal's mode and switches it to raw mode: no echo, no line editing, no
// signals from keys (Ctrl+C arrives as 0x03), bytes passed out unchanged. `resetBytes` is
// written to the terminal whenever the mode is restored by a signal. False if `fd` is not a
// terminal or its mode cannot be changed.
bool EnterRawMode(int fd, const std::string& resetBytes);

// Puts the saved mode back (for another program, or at the end). Safe to call twice.
void LeaveRawMode();

// Switches back to raw mode after LeaveRawMode.
void ReenterRawMode();

}  // namespace cdonline
