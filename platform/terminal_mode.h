// Raw mode of the terminal: saved and restored in one place, and restored on every way out:
// each signal that ends the program, std::terminate, and a stop (SIGTSTP). Raw mode is on the
// terminal only while this program is in the terminal's foreground process group: continued
// in the background (`bg`) it leaves the terminal as the shell has it, and it takes raw mode
// again, and asks for a redraw, once it is continued in the foreground (`fg`).
#pragma once

#include <string>

namespace cdonline {

// Saves the terminal's mode and switches it to raw mode: no echo, no line editing, no
// signals from keys (Ctrl+C arrives as 0x03), bytes passed out unchanged. `resetBytes` is
// written to the terminal whenever the mode is restored by a signal. False if `fd` is not a
// terminal or its mode cannot be changed. Started in the background, the switch waits for
// the foreground. A signal whose action is not the default when this is first called (ignored
// by nohup, or caught by a sanitizer) keeps that action.
bool EnterRawMode(int fd, const std::string& resetBytes);

// Puts the saved mode back (for another program, or at the end). Safe to call twice.
void LeaveRawMode();

// Switches back to raw mode after LeaveRawMode (in the foreground; else once there).
void ReenterRawMode();

// Drops what was typed to the terminal and not yet read (in the foreground only).
void DiscardInput();

// Returns at once in the foreground; in the background waits until the program is continued
// in the foreground, then takes raw mode (when wanted) and notes that the screen wants a
// redraw. Nothing may be written to the terminal or read from it in the background. True when
// it waited.
bool WaitForForeground();

// True once after the program was continued in the foreground with raw mode wanted (the
// screen wants a redraw); false otherwise.
bool TakeContinued();

}  // namespace cdonline
