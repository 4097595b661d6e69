// The terminal the run is shown on: its terminfo entry, its raw mode (platform/terminal_mode),
// and handing it over to another program and taking it back. The terminal display and the
// terminal keyboard work through it; the program runner hands it over.
#pragma once

#include <functional>
#include <memory>

namespace cdonline {

class Terminal {
 public:
  // The terminal on `fd` with its terminfo entry loaded and raw mode entered. Null when `fd`
  // is no terminal, has no terminfo entry, or lacks cursor addressing, clearing or scrolling.
  static std::unique_ptr<Terminal> Open(int fd);
  // Gives the terminal its saved mode back.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int Fd() const { return fd_; }

  // For another program: the cursor is shown and the saved mode is back.
  void HandOver();
  // After it: raw mode again, and `onTakenBack` (what that program left on the screen is not
  // known to the display).
  void TakeBack();
  void OnTakenBack(std::function<void()> action) { onTakenBack_ = std::move(action); }

  // What brings the screen back after the program was stopped and continued.
  void OnContinued(std::function<void()> redraw) { onContinued_ = std::move(redraw); }
  // Runs it if the program was continued since the last call, after waiting for the
  // foreground (WaitForForeground). Called where the program notices an interruption and
  // before it uses the terminal: a wait for a key, a flush of the screen.
  void RedrawIfContinued();
  // Before the terminal is written to or read from: in the background (a stop, then `bg`)
  // waits until the program is continued in the foreground, where raw mode is taken again and
  // the redraw is due. Returns at once in the foreground.
  void WaitForForeground();

  // Drops what was typed to the terminal and not read yet.
  void DiscardInput();

  // At the end of the run: the saved mode is back. Safe to call twice.
  void Restore();

 private:
  explicit Terminal(int fd) : fd_(fd) {}
  int fd_;
  std::function<void()> onTakenBack_;
  std::function<void()> onContinued_;
};

}  // namespace cdonline
