#include "platform/base/message_text.h"

#include <cstdint>

namespace cdonline {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

std::uint8_t ByteAt(std::string_view bytes, size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

// Besides C0 and DEL: C1 controls (U+0080..U+009F, C2 80..C2 9F) and every bidirectional
// control (Bidi_Control), which reorder the text shown after them or around them: the Arabic
// letter mark U+061C (D8 9C), the left-to-right and right-to-left marks U+200E and U+200F
// (E2 80 8E, 8F), the embeddings and overrides U+202A..U+202E (E2 80 AA..AE) and the
// isolates U+2066..U+2069 (E2 81 A6..A9).
bool IsControlCharacter(std::string_view bytes, size_t i, size_t length) {
  if (length == 1) return ByteAt(bytes, i) < 0x20 || ByteAt(bytes, i) == 0x7F;
  if (length == 2) {
    std::uint8_t first = ByteAt(bytes, i), second = ByteAt(bytes, i + 1);
    return (first == 0xC2 && second < 0xA0) || (first == 0xD8 && second == 0x9C);
  }
  if (length != 3 || ByteAt(bytes, i) != 0xE2) return false;
  std::uint8_t second = ByteAt(bytes, i + 1), third = ByteAt(bytes, i + 2);
  return (second == 0x80 && (third == 0x8E || third == 0x8F)) ||
         (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

size_t Utf8Length(std::string_view bytes, size_t i) {
  std::uint8_t byte = ByteAt(bytes, i);
  size_t length = byte < 0x80             ? 1
                  : (byte & 0xE0) == 0xC0 ? 2
                  : (byte & 0xF0) == 0xE0 ? 3
                  : (byte & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (length == 0 || i + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((ByteAt(bytes, i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t length = Utf8Length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string MessageText(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    size_t length = Utf8Length(bytes, i);
    if (length == 0 || IsControlCharacter(bytes, i, length)) {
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
