// Turns the bytes a terminal sends into DOS keys. A pure function of the bytes: the caller
// reads, waits and decides when a pending Escape stands alone.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"

namespace cdonline {

struct KeySequence {
  std::string bytes;
  Key key;
};

// The escape sequences to recognise: the xterm forms (both cursor-key modes, the modifier
// forms of the function keys) plus whatever the terminal's terminfo entry names, looked up
// through `terminfoString` (capability name to its string, or null when absent).
std::vector<KeySequence> BuildKeyTable(
    const std::function<const char*(const char*)>& terminfoString);

enum class DecodeStatus {
  kKey,      // `key` was decoded from the first `consumed` bytes
  kDropped,  // the first `consumed` bytes are no key this system knows and are dropped
  kPartial,  // the bytes begin a longer sequence: read more, or decode again with force
  kEmpty,    // there are no bytes
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kEmpty;
  size_t consumed = 0;
  Key key;
};

// Whether more bytes may still arrive for a sequence that has begun. With kNoneComing, a
// sequence that could still grow is resolved as it stands: a lone Escape is the Escape key.
enum class MoreBytes { kMayCome, kNoneComing };

// Decodes the first key of `bytes`.
DecodeResult DecodeKey(std::span<const std::uint8_t> bytes, MoreBytes more,
                       const std::vector<KeySequence>& table);

}  // namespace cdonline
