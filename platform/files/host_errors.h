// The one mapping of host errors (errno) to DOS statuses. The same errno means different things
// after different calls: EIO is a read fault after a read and a write fault after a write,
// ENOSPC is a full disk only where written data had to be kept, EAGAIN on a lock is another
// holder. Every platform file and doscmd map through here.
#pragma once

#include "platform/files/dos_fs.h"

namespace cdonline {

enum class HostCall {
  kLookup,  // a name looked up, a directory searched or examined
  kOpen,    // an existing file opened, or examined through its descriptor
  kCreate,  // a new file made
  kRead,    // bytes read
  kWrite,   // bytes written in place
  kStore,   // written bytes kept: a flush to storage, a close
  kLock,    // the run lock taken
  kStart,   // a program started
  kCopy,    // any step of doscmd's copy, which reports DOS codes only
  // doscmd's copy making its temporary file: EISDIR says the kernel makes no unnamed files,
  // not that the directory refuses one.
  kCopyTemporary,
  // doscmd's copy opening an existing destination to write it in place, never through a
  // symbolic link: the link (ELOOP) is refused as access denied.
  kCopyInPlace,
};

// The DOS status for `error` (0: none) after a call of kind `call`.
DosStatus HostErrorStatus(int error, HostCall call);

// The same for the errno of the call that just failed.
DosStatus LastHostErrorStatus(HostCall call);

}  // namespace cdonline
