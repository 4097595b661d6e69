#include "platform/message_text.h"

#include <cstdint>

namespace cdonline {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

std::uint8_t ByteAt(std::string_view bytes, size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// The whole UTF-8 character of `length` bytes at `i` is a C1 control (U+0080..U+009F, C2 80..C2
// 9F) or a bidirectional control, which reorders the text shown after it: the embeddings and
// overrides U+202A..U+202E (E2 80 AA..AE) and the isolates U+2066..U+2069 (E2 81 A6..A9).
bool IsControlCharacter(std::string_view bytes, size_t i, size_t length) {
  if (length == 2) return ByteAt(bytes, i) == 0xC2 && ByteAt(bytes, i + 1) < 0xA0;
  if (length != 3 || ByteAt(bytes, i) != 0xE2) return false;
  std::uint8_t second = ByteAt(bytes, i + 1), third = ByteAt(bytes, i + 2);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string MessageText(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    size_t length = byte < 0x80             ? 1
                    : (byte & 0xE0) == 0xC0 ? 2
                    : (byte & 0xF0) == 0xE0 ? 3
                    : (byte & 0xF8) == 0xF0 ? 4
                                            : 0;
    bool whole = length != 0 && i + length <= bytes.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<std::uint8_t>(bytes[i + k]) & 0xC0) == 0x80;
    }
    bool control = byte < 0x20 || byte == 0x7F || (whole && IsControlCharacter(bytes, i, length));
    if (!whole || control) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace cdonline
