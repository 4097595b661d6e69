// The failure numbers of file and command-interpreter failures.
#pragma once

#include "platform/base/run_end.h"
#include "platform/files/dos_fs.h"

namespace cdonline {

ErrorNumber SystemErrorTable(DosCode code);
ErrorNumber DeviceFaultTable(DeviceFault fault);

// Ends the run for a failed call: a recorded device fault takes precedence over the code.
[[noreturn]] void RaiseDosFailure(const DosStatus& status, ErrorLocation location);

}  // namespace cdonline
