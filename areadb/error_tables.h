// The failure numbers of file and command-interpreter failures.
#pragma once

#include "platform/base/run_end.h"
#include "platform/files/dos_fs.h"

namespace cdonline {

ErrorNumber SystemErrorTable(DosCode code);
ErrorNumber DeviceFaultTable(DeviceFault fault);

// The number a failed call ends a run with, for cdonline and farea alike: a recorded device
// fault takes precedence over the code, a full disk is 61 and a name that holds a character
// DOS never allows is 64 wherever they are met.
ErrorNumber ErrorNumberOf(const DosStatus& status);

// Ends the run for a failed call with ErrorNumberOf(status), the host's errno and path with it.
[[noreturn]] void RaiseDosFailure(const DosStatus& status, ErrorLocation location,
                                  std::string detail = {});

// Ends the run as RaiseDosFailure does where the call failed; nothing where it succeeded.
inline void FailUnlessOk(const DosStatus& status, ErrorLocation location) {
  if (!status.Ok()) RaiseDosFailure(status, location);
}

}  // namespace cdonline
