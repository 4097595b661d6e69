/*
 * Turns numeric ids into text for messages, asking the user or group database on each call.
 */
#include "platform/files/user_names.h"

#include <grp.h>
#include <pwd.h>

namespace cdonline {

std::string UserName(uid_t uid) {
  passwd* entry = getpwuid(uid);
  // The number is built either way, so an id without an entry still shows as, say, "uid 1000".
  std::string number = "uid " + std::to_string(uid);
  return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

std::string GroupName(gid_t gid) {
  group* entry = getgrgid(gid);
  std::string number = "gid " + std::to_string(gid);
  return entry != nullptr ? std::string(entry->gr_name) + " (" + number + ")" : number;
}

}  // namespace cdonline
