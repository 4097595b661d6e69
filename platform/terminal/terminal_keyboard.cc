/*
 * Hands out keys decoded by one KeyInput, whose callback before a read waits for the foreground
 * and flushes the screen after a continue; only the blocking wait acts on the suspend character.
 */
#include "platform/terminal/terminal_keyboard.h"

namespace cdonline {

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, int fd, Display& screen)
    : terminal_(terminal),
      screen_(screen),
      seenContinues_(terminal.Continues()),
      input_(fd, BuildKeyTable([&terminal](const char* name) { return terminal.String(name); }),
             [this] { BeforeRead(); }) {}

// The screen, flushed, finds the continue and is drawn again.
void TerminalKeyboard::BeforeRead() {
  terminal_.WaitForForeground();
  if (terminal_.Continues() != seenContinues_) {
    seenContinues_ = terminal_.Continues();
    screen_.Flush();
  }
}

std::optional<Key> TerminalKeyboard::PollKey() { return input_.Take(KeyInput::Wait::kNone); }

std::optional<Key> TerminalKeyboard::WaitKey() {
  for (;;) {
    std::optional<Key> key = input_.Take(KeyInput::Wait::kForever);
    int suspend = terminal_.SuspendCharacter();
    // With no suspend character (-1) every key is returned; with 26 (Ctrl+Z), only a key equal to
    // {26, 0} suspends the program and then waits again.
    if (!key || suspend < 0 || *key != Key{static_cast<std::uint8_t>(suspend), 0}) return key;
    terminal_.Suspend();
  }
}

}  // namespace cdonline
