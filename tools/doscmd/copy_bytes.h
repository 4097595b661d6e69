// The bytes of one file copied into another, in the cheapest way the pair allows.
#pragma once

#include <cstdint>

#include "tools/doscmd/copy_status.h"

namespace cdonline {

// Copies everything from `from` (at its start) to `to` (empty, at its start): a clone of the
// extents (copy-on-write file systems share them until one side changes), else a copy inside
// the kernel, else reads and writes; each next way is tried only where the one before cannot
// serve this pair of files. `*copied` is the length copied. kDone or the DOS code of the
// failure.
DosCode CopyBytes(int from, int to, std::int64_t* copied);

}  // namespace cdonline
