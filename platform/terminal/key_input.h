// Keys from a terminal whose mode passes each byte as it is typed (raw mode for the screen, or
// plain mode's one key at a time): the bytes read as they come and decoded into DOS keys, a
// lone Escape told from the start of a sequence by a short wait.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"

namespace cdonline {

class KeyInput {
 public:
  // Reads from `fd`, a terminal, with the sequences of `table`. `beforeRead` runs before each
  // look for bytes: there the keyboard waits for the foreground, where alone the terminal may
  // be read.
  KeyInput(int fd, std::vector<KeySequence> table, std::function<void()> beforeRead);

  enum class Wait { kNone, kEscapeTime, kForever };
  // The next key: one already typed (kNone), or the next one to come (kForever). Empty when
  // none was typed, or once the terminal hung up.
  std::optional<Key> Take(Wait waitForFirstByte);
  // Drops what was read and not yet taken.
  void Drop() { pending_.clear(); }

 private:
  // Reads what arrives within the wait; false when nothing came.
  bool ReadMore(Wait wait);

  int fd_;
  std::vector<KeySequence> table_;
  std::function<void()> beforeRead_;
  std::vector<std::uint8_t> pending_;
  bool endOfInput_ = false;
};

}  // namespace cdonline
