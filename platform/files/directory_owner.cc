#include "platform/files/directory_owner.h"
#include "platform/files/host_errors.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

namespace cdonline {
namespace {

constexpr uid_t kSuperuser = 0;
constexpr gid_t kSuperuserGroup = 0;

bool g_worksAsAnotherUser = false;

std::string UserName(uid_t uid) {
  passwd* entry = getpwuid(uid);
  std::string number = "uid " + std::to_string(uid);
  return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

std::string GroupName(gid_t gid) {
  group* entry = getgrgid(gid);
  std::string number = "gid " + std::to_string(gid);
  return entry != nullptr ? std::string(entry->gr_name) + " (" + number + ")" : number;
}

// Who other than the superuser and `owner` can change `info`'s directory, and the command that
// stops it; empty for none. An owner can always give itself the right to write.
struct Writers {
  std::string who;
  std::string fix;
};
Writers OtherWriters(const struct stat& info, uid_t owner, const std::string& path) {
  if (info.st_uid != kSuperuser && info.st_uid != owner) {
    return {"its owner, " + UserName(info.st_uid), "chown root " + path};
  }
  if ((info.st_mode & S_IWGRP) != 0 && info.st_gid != kSuperuserGroup) {
    return {"group " + GroupName(info.st_gid), "chmod g-w " + path};
  }
  if ((info.st_mode & S_IWOTH) != 0) return {"every user", "chmod o-w " + path};
  return {};
}

OwnerResult Refused(std::string reason) { return {{DosCode::kAccessDenied}, std::move(reason)}; }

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
  if (directory.dosCode == DosCode::kFileNotFound) return {{DosCode::kPathNotFound}, {}};
  if (directory.dosCode != DosCode::kNone) return {{directory.dosCode}, {}};
  struct stat own {};
  if (stat(directory.hostPath.c_str(), &own) != 0)
    return {LastHostErrorStatus(HostCall::kLookup), {}};
  if (!S_ISDIR(own.st_mode)) return {{DosCode::kPathNotFound}, {}};
  std::vector<std::string> checked = directory.searched;
  checked.push_back(directory.hostPath);
  for (const std::string& path : checked) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {LastHostErrorStatus(HostCall::kLookup), {}};
    Writers writers = OtherWriters(info, own.st_uid, path);
    if (!writers.who.empty()) {
      return Refused(path + " can be written by " + writers.who +
                     ", who could point a run by root at any file; " + writers.fix +
                     ", or run cdonline as " + UserName(own.st_uid));
    }
  }
  if (own.st_uid == kSuperuser) return {};
  std::string failure;
  if (!BecomeOwner(own.st_uid, own.st_gid, &failure)) {
    return Refused("cannot work as " + UserName(own.st_uid) + ", the owner of " +
                   directory.hostPath + ": " + failure);
  }
  return {};
}

}  // namespace cdonline
