// Text from outside the program (an argument, a path, a record's text, a system message)
// made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace cdonline {

// UTF-8 passes, but control characters (C0, DEL, C1), every bidirectional control (the marks,
// embeddings, overrides and isolates) and bytes that are not UTF-8 are written as \xNN escapes,
// byte by byte, so no outside text can send a terminal an escape sequence or turn the text
// around it.
std::string MessageText(std::string_view bytes);

// Whether `bytes` is UTF-8 throughout.
bool IsUtf8(std::string_view bytes);

// The length of the UTF-8 character at `i` of `bytes`, or 0 where no whole character starts.
size_t Utf8Length(std::string_view bytes, size_t i);

// Whether the whole UTF-8 character of `length` bytes at `i` is a control (C0, DEL, C1) or a
// bidirectional control.
bool IsControlCharacter(std::string_view bytes, size_t i, size_t length);

}  // namespace cdonline
