// A run by the superuser on a directory that belongs to someone else: it works as that owner,
// and refuses where others than the superuser and that owner could change the directory or
// one above it, since they could then point the run at any file of the system.
#pragma once

#include "platform/files/dos_fs.h"
#include "platform/files/dos_path.h"

namespace cdonline {

// For `directory` (found, with the directories its lookup searched): nothing unless this
// process is the superuser; else refused (kAccessDenied and why) when one of them can be
// written by another user or group, and otherwise, when the directory belongs to another
// user, that user's ids and groups taken for good; the process is then no longer dumpable, so
// that user cannot attach to it or read its descriptors and memory.
OwnerResult WorkAsOwnerOfDirectory(const ResolvedPath& directory);

// Whether this process has taken another user's ids (WorkAsOwnerOfDirectory): what it starts
// then runs as that user and must be kept apart from the caller's terminal and descriptors.
bool WorksAsAnotherUser();

}  // namespace cdonline
