// A host path walked as the kernel resolves it, one name at a time from /: each name looked at
// without following it (lstat), a symbolic link read and its target walked in its place, `..`
// taken back up the walk. So every directory the path really passes through is seen, with the
// entry taken in it: what a check of who can change where the path leads needs.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_fs.h"

namespace cdonline {

// The walk standing in `directory` and taking the entry `entryPath` of it.
struct WalkStep {
  std::string directory;  // from /, without links, as the operator can type it
  struct stat directoryInfo {};
  std::string entryPath;                                // `directory`/name
  std::optional<struct stat> entryInfo = std::nullopt;  // none where the entry does not exist
};

struct PathWalk {
  // kNone when the whole path was walked; kFileNotFound when only its last name is missing
  // (the last step has no entry), kPathNotFound when a directory on the way is missing or is
  // none, or for a loop of links; else the code of the failed call.
  DosStatus status;
  std::vector<WalkStep> steps = {};
  std::string end = {};  // where the path leads, from /, without links
  struct stat endInfo {};
};

// Walks `hostPath`; a relative one from the working directory, whose own path from / is
// walked first (the directories above it are on the way too).
PathWalk WalkPath(const std::string& hostPath);

}  // namespace cdonline
