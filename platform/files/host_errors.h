// The one mapping of host errors (errno) to DOS statuses. The same errno means different things
// after different calls: EIO is a read fault after a read and a write fault after a write,
// ENOSPC is a full disk only where written data had to be kept, EAGAIN on a lock is another
// holder, and a full disk is decided here alone. Every platform file and doscmd map through
// here; the status keeps the errno and the host path it concerns.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/dos_fs.h"

namespace cdonline {

enum class HostCall {
  kLookup,  // a name looked up, a directory searched or examined
  kList,    // a directory on the way listed: where it is missing, so is the path
  kOpen,    // an existing file opened, or examined through its descriptor
  kCreate,  // a new file made
  kRead,    // bytes read
  kWrite,   // bytes written in place: no room (a full disk, a quota, the file-size limit) is a
            // full disk
  kStore,   // written bytes kept: a flush to storage, a close, any step of doscmd's copy
  kLock,    // the run lock taken
  kStart,   // a program started
};

// The DOS status for `error` (0: none) after a call of kind `call` on `hostPath`; the status
// keeps both (none where `error` is 0).
DosStatus HostErrorStatus(int error, HostCall call, std::string hostPath = {});

// The same for the errno of the call that just failed.
DosStatus LastHostErrorStatus(HostCall call, std::string hostPath = {});

// The host's words for `error`, its name and its text in the C locale whatever the locale of
// the run: "ENOSPC, No space left on device".
std::string HostErrorWords(int error);

// Those words with the host path they concern, as every program's failure line gives them:
// "/srv/bbs/MWORK: ENOENT, No such file or directory". Empty where the host gave no errno.
std::string HostFailureWords(int error, std::string_view path);

}  // namespace cdonline
