// The terminfo database and its output routine (ncurses' tinfo library). Kept apart so that
// <term.h> and its macros stay in one source file.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/terminal_capabilities.h"

namespace cdonline {

// Loads the entry named by TERM for the terminal on `fd`: every string and boolean
// capability it has, and whether its normal padding is due. Nothing when there is no entry.
// The entry stays loaded for the output routine, which takes the pad character from it.
std::optional<TerminalCapabilities> LoadTerminfo(int fd);

// `format` (a string capability) with up to two numeric parameters filled in; empty when the
// format is empty. Its padding requests stay in it, for AppendTerminfoOutput.
std::string FillTerminfoParameters(const std::string& format, int first, int second = 0);

// Appends `capability` to `out` as terminfo's own output routine sends it: each padding
// request (`$<n>`) is replaced by the pad characters the terminal needs at its speed, or by
// nothing, or, on a terminal that takes no pad characters, by a pause while it is appended.
// Mandatory padding (`$<5/>`) is always honoured, the rest only when `normalPaddingDue`.
// `linesAffected` scales proportional padding (`$<5*>`). No padding request ever reaches
// `out` as text.
void AppendTerminfoOutput(std::string& out, const std::string& capability, bool normalPaddingDue,
                          int linesAffected = 1);

}  // namespace cdonline
