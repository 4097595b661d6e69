// The keyboard: keys as DOS character and scan codes, never echoed.
#pragma once

#include <cstdint>
#include <optional>

namespace cdonline {

// A key as DOS delivers it: character code 0 marks an extended key, told by its scan code.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes a key that is waiting, without waiting for one.
  virtual std::optional<Key> PollKey() = 0;
  // Waits for a key and takes it. Empty when no key will ever come (end of input).
  virtual std::optional<Key> WaitKey() = 0;
};

}  // namespace cdonline
