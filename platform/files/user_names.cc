/*
 * Turns user and group ids into text by looking them up in the system's databases, with the bare
 * number where no entry exists, and reads a file's owner and mode through stat.
 */
#include "platform/files/user_names.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cdonline {

std::string UserName(uid_t uid) {
  // The entry may be overwritten by a later lookup, so its name is copied into a string.
  passwd* entry = getpwuid(uid);
  std::string number = "uid " + std::to_string(uid);
  return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

std::string ChownName(uid_t uid) {
  passwd* entry = getpwuid(uid);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group* entry = getgrgid(gid);
  std::string number = "gid " + std::to_string(gid);
  return entry != nullptr ? std::string(entry->gr_name) + " (" + number + ")" : number;
}

std::optional<FileOwnership> OwnershipOf(const std::string& hostPath) {
  struct stat status {};
  if (hostPath.empty() || stat(hostPath.c_str(), &status) != 0) return std::nullopt;
  // The mask drops the file type: 0100644 becomes 0644.
  return FileOwnership{status.st_uid, static_cast<mode_t>(status.st_mode & 07777)};
}

uid_t ActingUser() { return geteuid(); }

}  // namespace cdonline
