// Text from outside the program (an argument, a path, a record's text, a system message)
// made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace cdonline {

// UTF-8 passes, but control characters (C0, DEL, C1) and bytes that are not UTF-8 are written
// as \xNN escapes, so no outside text can send a terminal an escape sequence.
std::string MessageText(std::string_view bytes);

}  // namespace cdonline
