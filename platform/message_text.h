// Text from outside the program (an argument, a path, a record's text, a system message)
// made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace cdonline {

// UTF-8 passes, but control characters (C0, DEL, C1), the bidirectional controls (embeddings,
// overrides and isolates) and bytes that are not UTF-8 are written as \xNN escapes, byte by
// byte, so no outside text can send a terminal an escape sequence or turn the text around it.
std::string MessageText(std::string_view bytes);

}  // namespace cdonline
