/*
 * Turns outside bytes into text a terminal can show. ShownCharacterLength makes the one decision,
 * show or escape, for MessageText and for the shell quoting, so the two agree on which bytes
 * become \xNN.
 */
#include "platform/base/message_text.h"

#include <cstdint>

#include "platform/base/utf8.h"

namespace cdonline {

bool IsControlCharacter(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || IsBidiControl(codePoint);
}

size_t ShownCharacterLength(std::string_view bytes, size_t i) {
  Utf8Character character = DecodeUtf8(bytes.substr(i));
  if (character.form != Utf8Form::kCharacter || IsControlCharacter(character.codePoint)) return 0;
  return character.length;
}

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    Utf8Character character = DecodeUtf8(bytes.substr(i));
    if (character.form != Utf8Form::kCharacter) return false;
    i += character.length;
  }
  return true;
}

std::string MessageText(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    size_t length = ShownCharacterLength(bytes, i);
    if (length == 0) {
      auto byte = static_cast<std::uint8_t>(bytes[i]);
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
      // Advancing one byte, not one character, escapes a longer control whole: U+0085 is C2 85, so
      // C2 gives \xc2, then 85 alone no longer decodes and gives \x85.
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace cdonline
