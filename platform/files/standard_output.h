// The end of a program's own output on standard output (help, version, reports).
#pragma once

namespace cdonline {

// Flushes standard output. When what was written could not be (a full disk, a closed pipe),
// says so in one line on standard error, "PROGRAM: cannot write standard output: REASON", and
// returns false.
bool FinishStandardOutput(const char* program);

}  // namespace cdonline
