// What the Linux kernel tells of a file's contents without reading them: a stamp of its
// status, and whether two files keep every byte in the same extents (a clone).
#pragma once

#include <optional>

#include "platform/files/dos_fs.h"

namespace cdonline {

// DosFileSystem::StampContents for a descriptor.
std::optional<ContentStamp> StampOfDescriptor(int fd);

// DosFileSystem::CompareStoredExtents for two descriptors.
StoredExtents CompareExtentsOfDescriptors(int a, int b);

}  // namespace cdonline
