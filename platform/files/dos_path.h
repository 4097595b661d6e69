// DOS paths on a Linux file system.
//   X:       the directory named by the environment variable DOS_DRIVE_X (X in upper case);
//            no such variable is an invalid drive.
//   \a or /a from the host's root; a or .  from the working directory.
// Both \ and / separate components. Each component is looked up without regard to the case
// of ASCII letters, so the answer never depends on the case the name was asked in: one
// matching entry is the answer, two or more (MWORK and mwork) fail as access denied. A
// directory that cannot be listed is searched for the name as written, in upper and in lower
// case only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/dos_codes.h"
#include "platform/files/dos_fs.h"

namespace cdonline {

struct ResolvedPath {
  // kNone when the path names an existing entry; kFileNotFound when all but its last
  // component exist (then hostPath names where the file would be created, its name in upper
  // case); kPathNotFound when a directory of the path is missing or no directory;
  // kAccessDenied for an ambiguous name or a denied access; kInvalidDrive or kInvalidName.
  DosCode dosCode = DosCode::kNone;
  std::string hostPath;
  // The directories the lookup looked in, the drive's directory (or the working directory,
  // or the root) first, as host paths; for kPathNotFound the last is where it stopped.
  std::vector<std::string> searched = {};
  // Where the host gave the failure: its errno, and the host path it concerns.
  int hostError = 0;
  std::string failedPath = {};
  // The path for messages: as far as the lookup found it, its entries in their case on disk,
  // the rest as asked (the last name of a missing file in upper case). Relative paths stay
  // relative. Empty for kInvalidDrive and kInvalidName.
  std::string shownPath = {};
};

using EnvironmentLookup = std::function<const char*(const char*)>;

ResolvedPath ResolveDosPath(std::string_view dosPath, const EnvironmentLookup& environment);

// The status of the lookup `path`: its code, with the errno and the host path where the host
// gave the failure.
DosStatus LookupStatus(const ResolvedPath& path);

// The drive letter, in upper case, when `dosPath` starts with one (X:); else 0.
char DriveLetterOf(std::string_view dosPath);

// The environment variable that names the directory of drive `letter`: DOS_DRIVE_X.
std::string DriveVariable(char letter);

}  // namespace cdonline
