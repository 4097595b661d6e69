// Users and groups, and who owns a file, as the operator reads them in a message.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace cdonline {

// Who owns a file and its permission bits, as a message gives them.
struct FileOwnership {
  uid_t owner = 0;
  mode_t mode = 0;  // the permission bits only
};

// Of the file at `hostPath` (a symbolic link followed); none where it cannot be looked at.
std::optional<FileOwnership> OwnershipOf(const std::string& hostPath);

// The user this process acts as: its effective user id.
uid_t ActingUser();

// "bbs (uid 1000)", or "uid 1000" for a uid with no entry.
std::string UserName(uid_t uid);

// "bbs", or "1000" for a uid with no entry: the user as chown(1) takes it.
std::string ChownName(uid_t uid);

// "staff (gid 50)", or "gid 50" for a gid with no entry.
std::string GroupName(gid_t gid);

}  // namespace cdonline
