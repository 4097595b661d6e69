#include "platform/files/directory_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/shell_word.h"
#include "platform/files/mount_modes.h"
#include "platform/files/path_walk.h"
#include "platform/files/user_names.h"

namespace cdonline {
namespace {

constexpr uid_t kSuperuser = 0;
constexpr gid_t kSuperuserGroup = 0;

bool g_worksAsAnotherUser = false;

// Whom a path may be left to besides the superuser.
struct Trusted {
  uid_t owner = kSuperuser;
  std::optional<gid_t> lastGroup;  // a group that may write the last directory too
  const char* harm;                // what anyone else who could change it could do
};

bool IsTrusted(uid_t uid, const Trusted& trusted) {
  return uid == kSuperuser || uid == trusted.owner;
}

// The login name to run a job as `uid` by (runuser -u takes names); empty for the superuser
// and for a user without an entry.
std::string LoginName(uid_t uid) {
  passwd* entry = uid == kSuperuser ? nullptr : getpwuid(uid);
  return entry != nullptr ? std::string(entry->pw_name) : std::string();
}

// Where the file system keeps no owners and modes, chown and chmod change nothing (or fail):
// the mount's options give them.
std::string OwnerFix(const std::string& path) {
  if (std::optional<std::string> type = TypeWithModesFromMountOptions(path)) {
    return "its owner comes from the options its " + *type +
           " file system is mounted with: mount it with uid=0";
  }
  return ShellCommand({"chown", "root", path});
}

std::string WriteFix(const std::string& path, const char* bits) {
  if (std::optional<std::string> type = TypeWithModesFromMountOptions(path)) {
    return "its modes come from the options its " + *type +
           " file system is mounted with, and chmod changes nothing there: mount it with "
           "umask=022";
  }
  return ShellCommand({"chmod", std::string(bits) + "-w", path});
}

// Why someone but the trusted could change what `path` (`info`) holds, and what stops it;
// empty when no one could. `taken` is the entry of it that the walk went on to, for a directory
// on the way; none for where the path ends.
std::string WhyOthersCanChange(const std::string& path, const struct stat& info,
                               const Trusted& trusted, std::optional<gid_t> alsoGroup,
                               const WalkStep* taken) {
  std::string harm = std::string(", who could ") + trusted.harm;
  if (!IsTrusted(info.st_uid, trusted)) {
    return path + " can be written by its owner, " + UserName(info.st_uid) + harm + "; " +
           OwnerFix(path);
  }
  bool groupWrites = (info.st_mode & S_IWGRP) != 0 && info.st_gid != kSuperuserGroup &&
                     !(alsoGroup && info.st_gid == *alsoGroup);
  bool everyoneWrites = (info.st_mode & S_IWOTH) != 0;
  if (!groupWrites && !everyoneWrites) return {};
  std::string who = everyoneWrites ? "every user" : "group " + GroupName(info.st_gid);
  // In a sticky directory only an entry's owner, the directory's and the superuser may rename
  // or remove the entry; but anyone who can write it can make a name that is not there yet.
  if ((info.st_mode & S_ISVTX) != 0 && taken != nullptr) {
    if (!taken->entryInfo) {
      return taken->entryPath + " does not exist, and in the sticky directory " + path +
             ", which " + who + " can write, anyone could make it and " + trusted.harm;
    }
    uid_t entryOwner = taken->entryInfo->st_uid;
    if (IsTrusted(entryOwner, trusted)) return {};
    // Its owner can write a directory or file of its own anyway, which says more.
    if (!S_ISLNK(taken->entryInfo->st_mode)) {
      return taken->entryPath + " can be written by its owner, " + UserName(entryOwner) + harm +
             "; " + OwnerFix(taken->entryPath);
    }
    return taken->entryPath + " in the sticky directory " + path + ", which " + who +
           " can write, belongs to " + UserName(entryOwner) + ", who could replace it and " +
           trusted.harm + "; " + ShellCommand({"chown", "-h", "root", taken->entryPath});
  }
  const char* bits = groupWrites && everyoneWrites ? "go" : everyoneWrites ? "o" : "g";
  return path + " can be written by " + who + harm + "; " + WriteFix(path, bits);
}

// The first reason found in a directory that `walk` passes through, from / down, or empty.
std::string WhyOthersCanChangeTheWay(const PathWalk& walk, const Trusted& trusted) {
  for (const WalkStep& step : walk.steps) {
    std::string why =
        WhyOthersCanChange(step.directory, step.directoryInfo, trusted, std::nullopt, &step);
    if (!why.empty()) return why;
  }
  return {};
}

// The first reason found from / down to where `walk` ends, or empty.
std::string WhyOthersCanChange(const PathWalk& walk, const Trusted& trusted) {
  std::string why = WhyOthersCanChangeTheWay(walk, trusted);
  if (!why.empty() || !walk.status.Ok()) return why;
  return WhyOthersCanChange(walk.end, walk.endInfo, trusted, trusted.lastGroup, nullptr);
}

// The primary group of `owner`, which the run takes with its ids; none for the superuser.
std::optional<gid_t> PrimaryGroup(uid_t owner) {
  passwd* entry = owner == kSuperuser ? nullptr : getpwuid(owner);
  if (entry == nullptr) return std::nullopt;
  return entry->pw_gid;
}

OwnerResult Refused(std::string reason, std::string owner = {}) {
  return {{DosCode::kAccessDenied}, std::move(reason), std::move(owner)};
}

// Takes the ids of `owner` for the rest of the process, its groups with them; true when no
// way back to the superuser is left.
bool BecomeOwner(uid_t owner, gid_t directoryGroup, std::string* failure) {
  passwd* entry = getpwuid(owner);
  gid_t group = entry != nullptr ? entry->pw_gid : directoryGroup;
  int failed = entry != nullptr ? initgroups(entry->pw_name, group) : setgroups(1, &group);
  if (failed == 0) failed = setresgid(group, group, group);
  if (failed == 0) failed = setresuid(owner, owner, owner);
  // The id change made the process dumpable by its new owner (ptrace, /proc/PID/fd and mem),
  // while it still holds root's terminal and files: it must not be.
  if (failed == 0) failed = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (failed != 0) {
    *failure = std::strerror(errno);
    return false;
  }
  uid_t real = 0, effective = 0, saved = 0;
  getresuid(&real, &effective, &saved);
  if (real != owner || effective != owner || saved != owner || setuid(kSuperuser) == 0) {
    *failure = "the superuser's ids are still held";
    return false;
  }
  g_worksAsAnotherUser = true;
  return true;
}

}  // namespace

bool WorksAsAnotherUser() { return g_worksAsAnotherUser; }

OwnerResult WorkAsOwnerOfDirectory(const ResolvedPath& directory) {
  if (geteuid() != kSuperuser) return {};
  // A missing directory is a missing directory of every path under it.
  if (directory.dosCode != DosCode::kNone) {
    DosStatus missing = LookupStatus(directory);
    if (missing.dosCode == DosCode::kFileNotFound) missing.dosCode = DosCode::kPathNotFound;
    return {missing, {}};
  }
  PathWalk walk = WalkPath(directory.hostPath);
  if (walk.status.Is(DosCode::kFileNotFound)) walk.status.dosCode = DosCode::kPathNotFound;
  if (!walk.status.Ok()) return {walk.status, {}};
  if (!S_ISDIR(walk.endInfo.st_mode)) return {{DosCode::kPathNotFound}, {}};
  uid_t owner = walk.endInfo.st_uid;
  // MWORK itself may be written by the owner's primary group: the run takes that group, and
  // the owner's own run meets the same. Above MWORK a member could replace it, so not there.
  Trusted trusted{owner, PrimaryGroup(owner), "point a run by root at any file"};
  std::string why = WhyOthersCanChange(walk, trusted);
  // The owner's own run checks nothing, so it is the other way to run the job.
  if (!why.empty()) return Refused(why, LoginName(owner));
  if (owner == kSuperuser) return {};
  std::string failure;
  if (!BecomeOwner(owner, walk.endInfo.st_gid, &failure)) {
    return Refused("cannot work as " + UserName(owner) + ", the owner of " + walk.end + ": " +
                   failure);
  }
  return {};
}

std::string WhyOthersCanChangeTheWayOfSuperuser(const PathWalk& walk, const char* harm) {
  return WhyOthersCanChangeTheWay(walk, Trusted{kSuperuser, std::nullopt, harm});
}

OwnerResult CheckProgramOfSuperuser(const ResolvedPath& program) {
  if (geteuid() != kSuperuser) return {};
  // Where the program is missing, whoever could make it there could have it started.
  std::string path;
  if (program.dosCode == DosCode::kNone || program.dosCode == DosCode::kFileNotFound) {
    path = program.hostPath;
  } else if (program.dosCode == DosCode::kPathNotFound && !program.searched.empty()) {
    path = program.searched.back();
  } else {
    return {};  // the start fails as the lookup did
  }
  Trusted trusted{kSuperuser, std::nullopt, "have root run a program of theirs"};
  std::string why = WhyOthersCanChange(WalkPath(path), trusted);
  if (!why.empty()) return Refused(why);
  return {};
}

}  // namespace cdonline
