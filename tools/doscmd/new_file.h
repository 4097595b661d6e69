// The new file of a copy: made in the destination's directory with the copy's mode, filled,
// flushed, and renamed over the destination, so the destination is its old self or a whole
// copy.
#pragma once

#include <sys/types.h>
#include <string>

#include "tools/doscmd/copy_status.h"

namespace cdonline {

inline constexpr mode_t kPermissionBits = 0777;

// Gives the permission bits and flushes to the disk; kDone or the DOS code of the failure.
// Where the file system refuses to set them, the mode the file has stands when it gives no
// bit beyond `mode`: never wider than asked, and no set-id or sticky bit.
DosCode FinishFile(int fd, mode_t mode);

// The copy of `input` through a temporary file renamed over `destination`. `*denied` is set
// when the directory does not let a file be made.
DosCode CopyByRename(int input, const std::string& destination, mode_t mode, bool* denied);

}  // namespace cdonline
