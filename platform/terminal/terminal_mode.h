// The terminal's modes: the one that was there saved, and the program's own (raw mode for the
// full screen, or one key at a time while plain mode reads an answer) put over it in one
// place, and the saved one given back on every way out: each signal that ends the program,
// std::terminate, and a stop (SIGTSTP). The program's mode is on the terminal only while this
// program is in the terminal's foreground process group: continued in the background (`bg`)
// it leaves the terminal as the shell has it and stops itself again, and it takes its mode
// again, and counts a continue (the screen wants a redraw), once it is continued in the
// foreground (`fg`).
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <csignal>
#include <string>

namespace cdonline {

class TerminalMode {
 public:
  TerminalMode() = default;
  // Closes it.
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  // Whether some terminal's mode is open: the signal handlers work on at most one.
  static bool AnyOpen();
  // Whether this one is the mode open.
  bool IsOpen() const;

  // Saves the mode of the terminal on `fd` and switches it to raw mode: no echo, no line
  // editing, no signals from keys (Ctrl+C arrives as 0x03), bytes passed out unchanged. From
  // here until Close the signal handlers restore this mode and write `resetBytes` to the
  // terminal whenever a signal gives the mode back. False, and nothing opened, if `fd` is not
  // a terminal or its mode cannot be changed, or another mode is open. Started in the
  // background, the switch waits for the foreground. A signal whose action is not the default
  // when a mode is first opened (ignored by nohup, or caught by a sanitizer) keeps that action.
  bool Open(int fd, const std::string& resetBytes);
  // The same for plain mode's answer from a terminal: each key passed at once, without Enter
  // and without echo (no line editing; Enter arrives as 0x0D), Ctrl+C and Ctrl+\ as keys, as
  // in raw mode, while the suspend character still stops the whole job as the terminal's
  // normal mode has it stop. Output is left as it was: what others write to the terminal
  // meanwhile (a `tee` of the transcript) still has its line ends made. Taking the mode drops
  // what was typed before (TCSAFLUSH); giving it back drops nothing typed since (TCSANOW).
  // Nothing is written when a signal gives the mode back.
  bool OpenKeyAtATime(int fd);
  // The saved mode back, and the signal handlers no longer reach this object. Safe to call
  // twice.
  void Close();

  // Puts the saved mode back (for another program, or at the end). Safe to call twice.
  void Leave();
  // Switches back to the program's mode after Leave (in the foreground; else once there).
  void Reenter();
  // Drops what was typed to the terminal and not yet read (in the foreground only).
  void DiscardInput();
  // Returns at once in the foreground; in the background stops the program's process group
  // (SIGTTOU, so the shell sees a stopped job whose `fg` continues it; where no stop can be
  // made, it waits for a continue in the foreground), then takes the program's mode (when
  // wanted) and counts a continue. Nothing may be written to the terminal or read from it in
  // the background. True when it stopped or waited.
  bool WaitForForeground();
  // How often the program was continued in the foreground with its mode wanted, so that the
  // screen wants a redraw: it only grows, and whoever draws compares it with what it saw last.
  unsigned Continues() const { return continues_.load(); }
  // The terminal's suspend character (VSUSP, `stty susp`, normally Ctrl+Z) as the saved mode
  // has it, where that mode lets it stop a program (ISIG); -1 where it has none. In raw mode
  // it arrives as a byte like any other.
  int SuspendCharacter() const;

 private:
  // Each is installed as a signal or terminate handler and works on the open mode, if any.
  static void RestoreAndEnd(int signalNumber);
  static void Continued(int signalNumber);
  static void StopCooked(int signalNumber);
  [[noreturn]] static void RestoreAndTerminate();
  static void InstallHandlers();

  // Async-signal-safe, as is all the handlers do.
  bool InForeground() const;
  void RestoreSavedMode();
  void ApplyOwnMode();
  void ContinuedInForeground();
  bool Begin(int fd, const termios& saved, const termios& own, const std::string& resetBytes);

  // Read by the signal handlers, so plain data only. The program's mode is wanted from Open to
  // Leave (and again from Reenter); it is applied only while the program is in the foreground.
  int fd_ = -1;
  volatile sig_atomic_t wanted_ = 0;
  volatile sig_atomic_t applied_ = 0;
  std::atomic<unsigned> continues_{0};
  // When a change takes effect: for a switch of the signal handlers and the wait for the
  // foreground, and for Leave and Reenter. Raw mode drops what was typed for the terminal's
  // normal mode (TCSAFLUSH) and lets what was written drain first (TCSADRAIN); one key at a
  // time drops what was typed before, and is given back at once.
  int switchWhen_ = TCSAFLUSH;
  int leaveWhen_ = TCSADRAIN;
  termios saved_{};
  termios own_{};
  std::array<char, 128> resetBytes_{};
  size_t resetLength_ = 0;
};

}  // namespace cdonline
