#include "platform/base/utf8.h"

namespace cdonline {

Utf8Character DecodeUtf8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Form::kCharacter, 1, lead};
  // The lead byte gives the length and the range of the second byte (Unicode's table of
  // well-formed byte sequences): E0 and F0 rule out the longer forms, ED the surrogates and
  // F4 what lies past U+10FFFF; C0, C1 and F5..FF start nothing.
  size_t length = 0;
  char32_t codePoint = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Form::kNotUtf8, 1, 0};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Form::kCutShort, i, 0};
    std::uint8_t byte = bytes[i];
    if (byte < low || byte > high) return {Utf8Form::kNotUtf8, i, 0};
    low = 0x80;
    high = 0xBF;
    codePoint = (codePoint << 6) | (byte & 0x3FU);
  }
  return {Utf8Form::kCharacter, length, codePoint};
}

Utf8Character DecodeUtf8(std::string_view bytes) {
  return DecodeUtf8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool IsBidiControl(char32_t codePoint) {
  return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
         (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace cdonline
