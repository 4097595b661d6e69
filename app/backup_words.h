// What the line for a failure says of the backup, once the interpreter has run: at the check
// of its copy (53 at 12, 57 at 13), how the interpreter ended and what it said last, or that
// FAREA.DAT was written since the run read it; after the check, what FAREA.006 now holds; and
// for a FAREA.DAT the run could open only for reading (75 at 65546), why, and the fix.
#pragma once

#include <string>

#include "platform/base/run_end.h"

namespace cdonline {

// The words for `end`, parts joined by "; ", without the line's own start; empty for a failure
// before the interpreter ran, and for every end that is no failure.
std::string BackupWords(const RunEnded& end);

}  // namespace cdonline
