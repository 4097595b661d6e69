// The terminal's capabilities, read from terminfo (ncurses' tinfo library). Kept apart so
// that <term.h> and its macros stay in one source file.
#pragma once

#include <string>

namespace cdonline {

// Loads the entry named by TERM for the terminal on `fd`. False when there is none.
bool LoadTerminfo(int fd);

// A string capability, or null when the terminal lacks it.
const char* TerminfoString(const char* name);

// The same as text: empty when the terminal lacks it. Still holds the entry's padding
// (`$<5>`): it is for AppendTerminfoOutput, never for the terminal itself.
std::string TerminfoText(const char* name);

// A boolean capability.
bool TerminfoFlag(const char* name);

// A string capability with up to two numeric parameters filled in; empty when absent. Still
// holds its padding, as TerminfoText does.
std::string TerminfoParameterised(const char* name, int first, int second = 0);

// Appends `capability` (from TerminfoText or TerminfoParameterised) to `out` as terminfo's
// own output routine sends it: each padding request (`$<n>`) is replaced by the pad characters
// the terminal needs at its speed, or by nothing, or, on a terminal that takes no pad
// characters, by a pause while it is appended. `linesAffected` scales proportional padding
// (`$<5*>`). No padding request ever reaches `out` as text.
void AppendTerminfoOutput(std::string& out, const std::string& capability, int linesAffected = 1);

// The bytes to send for a capability, through the same routine: empty when absent.
std::string TerminfoOutput(const char* name);

}  // namespace cdonline
