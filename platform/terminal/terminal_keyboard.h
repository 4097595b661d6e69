// Keys from a terminal in raw mode, decoded into DOS character and scan codes.
#pragma once

#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace cdonline {

class TerminalKeyboard : public Keyboard {
 public:
  // Reads from `fd`, a terminal; its keys are those of `terminal`'s capabilities.
  TerminalKeyboard(Terminal& terminal, int fd);
  std::optional<Key> PollKey() override;
  std::optional<Key> WaitKey() override;

 private:
  enum class Wait { kNone, kEscapeTime, kForever };
  // Reads what arrives within the wait; false when nothing came.
  bool ReadMore(Wait wait);
  std::optional<Key> TakeKey(Wait waitForFirstByte);

  Terminal& terminal_;
  int fd_;
  std::vector<KeySequence> table_;
  std::vector<std::uint8_t> pending_;
  bool endOfInput_ = false;
};

}  // namespace cdonline
