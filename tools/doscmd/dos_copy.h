// The copy of one file to another, through the DOS path layer, never leaving a half-written
// destination behind: the source and the destination checked, and the way of writing chosen.
#pragma once

#include <string_view>

#include "platform/files/dos_path.h"

namespace cdonline {

// What became of a copy: done, or the name the failure concerns with its DOS code.
struct CopyOutcome {
  enum class Failure { kNone, kSource, kDestination, kOntoItself };
  Failure failure = Failure::kNone;
  DosCode code = DosCode::kNone;  // for kSource and kDestination
  int hostError = 0;              // the errno behind it, where the host gave one
};

// Copies the bytes of `source` into a temporary file in the destination's directory, flushes
// it to the disk and renames it over `destination`, so the destination is either its old
// self or a complete copy. A destination that does not exist is created with its name in
// upper case. The copy has the permission bits of the source less the umask (never a set-id
// or sticky bit), whatever an older destination had, and belongs to the user who copies; on
// a file system that refuses to set them (FAT, exFAT), the mode it gives stands where it is
// no wider than that, else the copy is refused. A symbolic link at the destination is
// replaced, never followed. Where the directory lets no file be made, an existing destination
// is written in place, but only a regular file with one name that this user owns.
CopyOutcome CopyDosFile(std::string_view source, std::string_view destination,
                        const EnvironmentLookup& environment);

}  // namespace cdonline
