// Keys from a terminal in raw mode, decoded into DOS character and scan codes.
#pragma once

#include "platform/terminal/display.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace cdonline {

class TerminalKeyboard : public Keyboard {
 public:
  // Reads from `fd`, a terminal; its keys are those of `terminal`'s capabilities. `screen`,
  // the display on `terminal`, is flushed when the terminal was continued during a wait, so
  // that it finds the continue and is drawn again at once. Both must outlive it.
  TerminalKeyboard(Terminal& terminal, int fd, Display& screen);
  // Every byte that arrives is a key, the suspend character too: typed before the wait, it
  // is type-ahead.
  std::optional<Key> PollKey() override;
  // The terminal's suspend character (`stty susp`, normally Ctrl+Z) typed while the program
  // waits stops it, as it stops other full-screen programs; once it is continued in the
  // foreground the screen is drawn again and the wait goes on. Every other key ends the wait.
  std::optional<Key> WaitKey() override;

 private:
  // Before each read: never in the background, where a read would stop the program (SIGTTIN)
  // and the line typed is the shell's; after a continue the screen is drawn again.
  void BeforeRead();

  Terminal& terminal_;
  Display& screen_;
  unsigned seenContinues_;
  KeyInput input_;
};

}  // namespace cdonline
