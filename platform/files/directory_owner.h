// A run by the superuser on a directory that belongs to someone else: it works as that owner,
// and refuses where others than the superuser and that owner could change where the path
// leads, since they could then point the run at any file of the system. A program that the
// superuser is to start passes the same rule, with the superuser as the only owner.
//
// The rule, for every directory that the path really passes through (walked from / one name at
// a time, into the target of every symbolic link on the way; see path_walk.h): it belongs to
// the superuser or the owner, and no other user and no group but the superuser's can write it,
// except a sticky directory (/tmp), where the kernel lets only an entry's owner replace it,
// whose entry on the path belongs to the superuser or the owner. The last directory may also
// be written by the primary group of its owner, whose ids the run takes. Once that holds, only
// the superuser and the owner can change what the path names, and the run works as the owner
// before it opens anything there: so no one can swap a directory between the check and the
// run's last open (the interpreter's included, which resolves the same path) but those who
// could write the files anyway.
#pragma once

#include <string>

#include "platform/files/dos_fs.h"
#include "platform/files/dos_path.h"
#include "platform/files/path_walk.h"

namespace cdonline {

// What the rule found: nothing wrong, a refusal with its reason, or the code of a lookup.
struct OwnerResult {
  DosStatus status;
  std::string reason;  // why it was refused, and what to do, for the operator
  // The login name of the directory's owner where that is not the superuser: whom the
  // operator can run the job as instead. Empty otherwise.
  std::string owner = {};
};

// For `directory` (as its lookup found it): nothing unless this process is the superuser;
// else refused (kAccessDenied and why) where the rule above does not hold, and otherwise,
// when the directory belongs to another user, that user's ids and groups taken for good; the
// process is then no longer dumpable, so that user cannot attach to it or read its
// descriptors and memory.
OwnerResult WorkAsOwnerOfDirectory(const ResolvedPath& directory);

// Whether this process has taken another user's ids (WorkAsOwnerOfDirectory): what it starts
// then runs as that user and must be kept apart from the caller's terminal and descriptors.
bool WorksAsAnotherUser();

// For `program` (as its lookup found it, or as far as it came): nothing unless this process is
// the superuser; else refused (kAccessDenied and why) where the program, or a directory on the
// way to it, could be changed or made by anyone but the superuser.
OwnerResult CheckProgramOfSuperuser(const ResolvedPath& program);

// For a file that the superuser reads, such as the settings file: why a user other than the
// superuser could change where `walk` leads through a directory it passes (the rule above, the
// superuser the only owner), each reason saying that they could `harm`, with what stops it;
// empty when no one could. Where the walk ends is left to the caller's own rule.
std::string WhyOthersCanChangeTheWayOfSuperuser(const PathWalk& walk, const char* harm);

}  // namespace cdonline
