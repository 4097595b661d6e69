// File systems that keep no owner or permission bits of their own: vfat, msdos and exfat, and
// the FUSE ones that serve such volumes (exfat-fuse, fusefat, ntfs-3g). Every file there shows
// the owner and modes that the mount's options (uid=, gid=, umask=) give it, and chown and chmod
// change nothing; advice to close a directory there has to name the options.
#pragma once

#include <optional>
#include <string>

namespace cdonline {

// The type of the file system `path` is on, as mount(8) names it, where its owners and modes
// come from the mount's options; none for any other file system, or when that cannot be told.
std::optional<std::string> TypeWithModesFromMountOptions(const std::string& path);

}  // namespace cdonline
