#include "platform/files/stored_extents.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

namespace cdonline {
namespace {

// A database of 128 MiB has a handful of extents; far more gives up rather than looking on.
constexpr std::uint32_t kExtentsPerCall = 64;
constexpr int kMostCalls = 64;

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Only these report physical offsets in one address space for the whole file system, and a
// clone as the very same extents marked shared. Anything else (overlayfs passing the call to
// one of several file systems, network and FUSE file systems) is not asked.
bool ClonesAndReportsSharing(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  return info.f_type == XFS_SUPER_MAGIC || info.f_type == BTRFS_SUPER_MAGIC;
}

// An xfs file on the realtime device has offsets of that device, which the data device's
// files share as numbers.
bool OnTheRealtimeDevice(int fd) {
  struct fsxattr attributes {};
  if (ioctl(fd, FS_IOC_FSGETXATTR, &attributes) != 0) return true;  // not known: assume so
  return (attributes.fsx_xflags & FS_XFLAG_REALTIME) != 0;
}

// A request for the extents from `start` on, dirty pages written back first.
fiemap Request(std::uint64_t start, std::uint64_t length, std::uint32_t extents) {
  fiemap request;
  request.fm_start = start;
  request.fm_length = length;
  request.fm_flags = FIEMAP_FLAG_SYNC;
  request.fm_mapped_extents = 0;
  request.fm_extent_count = extents;
  request.fm_reserved = 0;
  return request;
}

// One call's worth of extents, from `start` to `end`, data written first.
class ExtentMap {
 public:
  bool Read(int fd, std::uint64_t start, std::uint64_t end) {
    map_ = new (storage_.data()) fiemap;
    *map_ = Request(start, end - start, kExtentsPerCall);
    return ioctl(fd, FS_IOC_FIEMAP, map_) == 0 && map_->fm_mapped_extents <= kExtentsPerCall;
  }
  std::uint32_t Count() const { return map_->fm_mapped_extents; }
  const fiemap_extent& operator[](std::uint32_t n) const { return map_->fm_extents[n]; }

 private:
  alignas(fiemap)
      std::array<std::byte, sizeof(fiemap) + kExtentsPerCall * sizeof(fiemap_extent)> storage_{};
  fiemap* map_ = nullptr;
};

// Shared, and stored as the bytes themselves: not delayed, unwritten, inline, packed into a
// tail, compressed or encrypted (where one physical start can hold different bytes), nor of
// a kind that this code does not know.
bool SharedAndPlain(const fiemap_extent& extent) {
  constexpr std::uint32_t kHarmless =
      FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_LAST | FIEMAP_EXTENT_MERGED;
  return (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0 && (extent.fe_flags & ~kHarmless) == 0;
}

bool SameExtent(const fiemap_extent& a, const fiemap_extent& b) {
  return a.fe_logical == b.fe_logical && a.fe_physical == b.fe_physical &&
         a.fe_length == b.fe_length;
}

// FAT keeps a write's time in 2-second steps and exFAT in 10-millisecond ones, so a write
// can leave the times as they were long after the clock's tick; a FUSE file system's times are
// whatever its daemon keeps (fusefat's and exfat-fuse's are those of FAT and exFAT).
bool TimesCanHideAWrite(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return true;
  constexpr decltype(info.f_type) kExfatMagic = 0x2011BAB0;
  constexpr decltype(info.f_type) kFuseMagic = 0x65735546;
  return info.f_type == MSDOS_SUPER_MAGIC || info.f_type == kExfatMagic ||
         info.f_type == kFuseMagic;
}

// Times kept in whole seconds (ext3, ext4 with small inodes, an older NFS server): a write in
// the second after them keeps them. Two seconds cover the coarsest, FAT's.
constexpr std::int64_t kWholeSecondTimesTick = 2'000'000'000;

}  // namespace

std::optional<ContentStamp> StampOfDescriptor(int fd) {
  // The clock is read first: a write after the status is read is stamped no earlier than
  // this, so times before this reading cannot survive it. Times within the tick could.
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  ContentStamp stamp{static_cast<std::int64_t>(info.st_size), Nanoseconds(info.st_mtim),
                     Nanoseconds(info.st_ctim)};
  std::int64_t tick = Nanoseconds(now);
  if (info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0) tick -= kWholeSecondTimesTick;
  if (stamp.modifiedNs >= tick || stamp.changedNs >= tick) return std::nullopt;
  if (TimesCanHideAWrite(fd)) return std::nullopt;
  // Where a clone can be vouched for, the stamp must also hold against writes that it does not
  // see begin: a write(2) that changed the times before they were read and is still putting
  // its bytes in place, and stores through a mapping into a page that was dirty already,
  // which change no time. Asking for the extents waits for the first where it is a buffered
  // write (xfs and btrfs take the file's lock for it, which such a write holds) and writes the
  // dirty pages back, so that the next store changes the times again. A direct-I/O write in
  // flight is not waited for: against such a writer, which also ignores the run lock, only
  // the lock's holders are safe.
  if (ClonesAndReportsSharing(fd)) {
    fiemap count = Request(0, FIEMAP_MAX_OFFSET, 0);  // how many, without the extents
    if (ioctl(fd, FS_IOC_FIEMAP, &count) != 0) return std::nullopt;
  }
  return stamp;
}

StoredExtents CompareExtentsOfDescriptors(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return StoredExtents::kNotKnown;
  if (!S_ISREG(first.st_mode) || !S_ISREG(second.st_mode) || first.st_dev != second.st_dev ||
      first.st_size != second.st_size) {
    return StoredExtents::kNotKnown;
  }
  if (!ClonesAndReportsSharing(a) || !ClonesAndReportsSharing(b) || OnTheRealtimeDevice(a) ||
      OnTheRealtimeDevice(b)) {
    return StoredExtents::kNotKnown;
  }
  auto end = static_cast<std::uint64_t>(first.st_size);
  // Both maps in step, call by call: every byte up to the end in an extent that both share.
  ExtentMap mapOfA;
  ExtentMap mapOfB;
  std::uint64_t covered = 0;
  for (int call = 0; covered < end; ++call) {
    if (call == kMostCalls || !mapOfA.Read(a, covered, end) || !mapOfB.Read(b, covered, end) ||
        mapOfA.Count() == 0 || mapOfA.Count() != mapOfB.Count()) {
      return StoredExtents::kNotKnown;
    }
    for (std::uint32_t n = 0; n < mapOfA.Count(); ++n) {
      const fiemap_extent& extent = mapOfA[n];
      if (!SameExtent(extent, mapOfB[n]) || !SharedAndPlain(extent) || !SharedAndPlain(mapOfB[n]) ||
          extent.fe_logical != covered || extent.fe_length == 0) {
        return StoredExtents::kNotKnown;
      }
      covered += extent.fe_length;
    }
  }
  return StoredExtents::kAllShared;
}

}  // namespace cdonline
