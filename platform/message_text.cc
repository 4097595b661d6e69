#include "platform/message_text.h"

#include <cstdint>

namespace cdonline {
namespace {
constexpr char kDigits[] = "0123456789abcdef";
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
    // C1 controls are U+0080..U+009F: C2 80..C2 9F in UTF-8.
    bool control =
        byte < 0x20 || byte == 0x7F ||
        (length == 2 && whole && byte == 0xC2 && static_cast<std::uint8_t>(bytes[i + 1]) < 0xA0);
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
