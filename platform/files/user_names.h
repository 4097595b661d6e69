// Users and groups as the operator reads them in a message.
#pragma once

#include <sys/types.h>

#include <string>

namespace cdonline {

// "bbs (uid 1000)", or "uid 1000" for a uid with no entry.
std::string UserName(uid_t uid);

// "staff (gid 50)", or "gid 50" for a gid with no entry.
std::string GroupName(gid_t gid);

}  // namespace cdonline
