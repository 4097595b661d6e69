// The terminal's capabilities, read from terminfo (ncurses' tinfo library). Kept apart so
// that <term.h> and its macros stay in one source file.
#pragma once

#include <string>

namespace cdonline {

// Loads the entry named by TERM for the terminal on `fd`. False when there is none.
bool LoadTerminfo(int fd);

// A string capability, or null when the terminal lacks it.
const char* TerminfoString(const char* name);

// The same as text: empty when the terminal lacks it.
std::string TerminfoText(const char* name);

// A boolean capability.
bool TerminfoFlag(const char* name);

// A string capability with up to two numeric parameters filled in; empty when absent.
std::string TerminfoParameterised(const char* name, int first, int second = 0);

}  // namespace cdonline
