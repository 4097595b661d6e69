// Text from outside the program (an argument, a path, a record's text, a system message)
// made safe to show on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cdonline {

// UTF-8 passes, but control characters (C0, DEL, C1), every bidirectional control (the marks,
// embeddings, overrides and isolates) and bytes that are not UTF-8 by the strict rules (a
// longer form than the shortest, a surrogate, past U+10FFFF, cut short) are written as \xNN
// escapes, byte by byte, so no outside text can send a terminal an escape sequence or turn
// the text around it.
std::string MessageText(std::string_view bytes);

// Whether `bytes` is UTF-8 throughout.
bool IsUtf8(std::string_view bytes);

// The length of the UTF-8 character at `i` of `bytes` where MessageText shows it as itself;
// 0 where it writes the byte at `i` as \xNN.
size_t ShownCharacterLength(std::string_view bytes, size_t i);

// Whether the character is a control (C0, DEL, C1) or a bidirectional control.
bool IsControlCharacter(char32_t codePoint);

}  // namespace cdonline
