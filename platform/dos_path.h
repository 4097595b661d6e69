// DOS paths on a Linux file system.
//   X:       the directory named by the environment variable DOS_DRIVE_X (X in upper case);
//            no such variable is an invalid drive (15).
//   \a or /a from the host's root; a or .  from the working directory.
// Both \ and / separate components. Each component is looked up without regard to the case
// of ASCII letters, so the answer never depends on the case the name was asked in: one
// matching entry is the answer, two or more (MWORK and mwork) fail as access denied (5). A
// directory that cannot be listed is searched for the name as written, in upper and in lower
// case only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cdonline {

struct ResolvedPath {
  // 0 when the path names an existing entry; 2 when all but its last component exist (then
  // hostPath names where the file would be created, its name in upper case); 3 when a
  // directory of the path is missing or no directory; 5 for an ambiguous name or a denied
  // access; 15 or kInvalidNameCode as DOS gives them.
  int dosCode = 0;
  std::string hostPath;
};

using EnvironmentLookup = std::function<const char*(const char*)>;

ResolvedPath ResolveDosPath(std::string_view dosPath, const EnvironmentLookup& environment);

// The DOS code for a host error (errno), by one table for the whole program.
int DosCodeFromErrno(int error);

// The device fault a host error stands for, or -1: drive not ready (2) for a missing medium,
// read fault (11) or write fault (10) for an I/O error.
int DeviceFaultFromErrno(int error, bool writing);

}  // namespace cdonline
