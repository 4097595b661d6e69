// UTF-8 read one character at a time, by the strict rules: the shortest form only, no
// surrogates (U+D800..U+DFFF), nothing past U+10FFFF. A longer form of a character or an
// encoded surrogate is how text slips a control or a broken character past a check that
// looks only at the shortest form; here it is not UTF-8. Also the one table of the
// bidirectional controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace cdonline {

enum class Utf8Form {
  kCharacter,  // a whole character
  kNotUtf8,    // bytes that start no character
  kCutShort,   // the start of a character that the bytes end before it is whole
};

struct Utf8Character {
  Utf8Form form = Utf8Form::kCutShort;
  // kCharacter: the character's bytes. kNotUtf8: the bytes that belong to no character, at
  // least 1: a lead byte that no character starts with, or a lead byte and the continuation
  // bytes that still fitted before the one that did not (which may start the next one).
  // kCutShort: every byte given.
  size_t length = 0;
  char32_t codePoint = 0;  // kCharacter only
};

// The character at the start of `bytes`.
Utf8Character DecodeUtf8(std::span<const std::uint8_t> bytes);
Utf8Character DecodeUtf8(std::string_view bytes);

// Bidi_Control: the Arabic letter mark U+061C, the left-to-right and right-to-left marks
// U+200E and U+200F, the embeddings and overrides U+202A..U+202E and the isolates
// U+2066..U+2069. Each reorders the text shown after it or around it.
bool IsBidiControl(char32_t codePoint);

}  // namespace cdonline
