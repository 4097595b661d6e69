#include "platform/files/mount_modes.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace cdonline {
namespace {

// Magic numbers of statfs(2)'s f_type (linux/magic.h).
constexpr unsigned long kMsdosMagic = 0x4d44;  // vfat and msdos
constexpr unsigned long kExfatMagic = 0x2011BAB0;
constexpr unsigned long kFuseMagic = 0x65735546;

// FUSE serves many kinds; only these keep no modes. exfat-fuse and ntfs-3g mount as fuseblk.
bool FuseKeepsNoModes(const std::string& type) {
  for (const char* kind : {"fuseblk", "fuse.exfat", "fuse.fusefat", "fuse.ntfs-3g"}) {
    if (type == kind) return true;
  }
  return false;
}

// The type of the mount of `device` in /proc/self/mountinfo ("major:minor" is its third field,
// the type follows the " - " that ends the optional fields); empty when it is not found.
std::string MountType(dev_t device) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream rest(line.substr(separator + 3));
    std::string type;
    rest >> type;
    return type;
  }
  return {};
}

}  // namespace

std::optional<std::string> TypeWithModesFromMountOptions(const std::string& path) {
  struct statfs system {};
  struct stat info {};
  if (statfs(path.c_str(), &system) != 0 || stat(path.c_str(), &info) != 0) return std::nullopt;
  auto magic = static_cast<unsigned long>(system.f_type);
  if (magic != kMsdosMagic && magic != kExfatMagic && magic != kFuseMagic) return std::nullopt;
  std::string type = MountType(info.st_dev);
  if (magic == kFuseMagic) {
    if (!FuseKeepsNoModes(type)) return std::nullopt;
    return type;
  }
  if (!type.empty()) return type;
  return magic == kExfatMagic ? "exfat" : "vfat";
}

}  // namespace cdonline
