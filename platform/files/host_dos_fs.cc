#include "platform/files/host_dos_fs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/shared_work.h"
#include "platform/files/stored_extents.h"

namespace cdonline {
namespace {

// The byte the run lock covers: past every record a database can have (32767 of 4096 bytes),
// so that it never meets a lock that another program takes on a record.
constexpr off_t kRunLockByte = 0x7FFFFFFF;

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::kReadWrite:
      return O_RDWR;
    case FileAccess::kWriteOnly:
      return O_WRONLY;
    case FileAccess::kReadOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// A file with no write bit for anyone carries the read-only attribute. It binds the superuser
// too, whose override of the modes would write it, so that every run meets the same file.
bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// One lock that conflicts with `wanted` on `fd`'s file, as the kernel names it: a lock of
// exactly the run lock's byte is another run's; one over more (a program that locks the whole
// file, or flock on NFS, which becomes such a lock) is not.
void WhoHolds(int fd, const struct flock& wanted, LockResult* refused) {
  struct flock holder = wanted;
  if (fcntl(fd, F_OFD_GETLK, &holder) != 0 || holder.l_type == F_UNLCK) return;
  bool runLock = holder.l_start == kRunLockByte && holder.l_len == 1;
  refused->holder = runLock ? LockHolder::kAnotherRun : LockHolder::kAnotherProgram;
  refused->holderProcess = holder.l_pid > 0 ? holder.l_pid : 0;  // -1 for an OFD lock
}

// The file-size limit (`ulimit -f`), taken once: a run's own limit is set before it starts.
std::optional<std::uint64_t> FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return limit.rlim_cur;
}

}  // namespace

HostDosFileSystem::HostDosFileSystem(EnvironmentLookup environment)
    : environment_(std::move(environment)), fileSizeLimit_(FileSizeLimit()) {}

DosStatus HostDosFileSystem::Failed(HostCall call, FileHandle handle) const {
  int error = errno;
  auto named = openPaths_.find(handle);
  return HostErrorStatus(error, call, named == openPaths_.end() ? std::string() : named->second);
}

OpenResult HostDosFileSystem::Open(std::string_view dosPath, FileAccess access) {
  ResolvedPath path = ResolveDosPath(dosPath, environment_);
  if (path.dosCode != DosCode::kNone) return {LookupStatus(path)};
  // Non-blocking, so that opening a pipe cannot hang; cleared again below.
  int fd = open(path.hostPath.c_str(), OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {LastHostErrorStatus(HostCall::kOpen, path.hostPath)};
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
      (access != FileAccess::kReadOnly && IsReadOnlyFile(info))) {
    close(fd);
    return {{DosCode::kAccessDenied, std::nullopt, 0, path.hostPath}};
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool device = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  openPaths_[fd] = std::move(path.hostPath);
  return {{}, fd, device, {info.st_dev, info.st_ino}};
}

DosStatus HostDosFileSystem::Create(std::string_view dosPath) {
  ResolvedPath path = ResolveDosPath(dosPath, environment_);
  if (path.dosCode == DosCode::kNone) return {};  // it came into being meanwhile
  if (path.dosCode != DosCode::kFileNotFound) return LookupStatus(path);
  int fd = open(path.hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno != EEXIST) return LastHostErrorStatus(HostCall::kCreate, path.hostPath);
  if (fd >= 0) close(fd);
  return {};
}

DosStatus HostDosFileSystem::Close(FileHandle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  DosStatus closed;
  if (close(handle) != 0 && errno != EINTR) closed = Failed(HostCall::kStore, handle);
  openPaths_.erase(handle);
  return closed;
}

DosStatus HostDosFileSystem::Flush(FileHandle handle) {
  int result;
  do {
    result = fdatasync(handle);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Failed(HostCall::kStore, handle);
  return {};
}

std::string HostDosFileSystem::ShownHostPath(std::string_view dosPath) {
  return ResolveDosPath(dosPath, environment_).shownPath;
}

LockResult HostDosFileSystem::LockFile(FileHandle handle) {
  // A descriptor of its own on the same open file keeps the lock after `handle` is closed.
  int lock = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (lock < 0) return {Failed(HostCall::kOpen, handle)};
  // A byte-range lock (an open file description's own), not flock: network file systems
  // carry only these. A lock for writing needs the file open for writing, as on NFS.
  int access = fcntl(lock, F_GETFL) & O_ACCMODE;
  struct flock range {};
  range.l_type = static_cast<short>(access == O_RDONLY ? F_RDLCK : F_WRLCK);
  range.l_whence = SEEK_SET;
  range.l_start = kRunLockByte;
  range.l_len = 1;
  int result;
  do {
    result = fcntl(lock, F_OFD_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    LockResult refused{Failed(HostCall::kLock, handle)};
    if (refused.status.Is(DosCode::kSharingViolation)) WhoHolds(lock, range, &refused);
    close(lock);
    return refused;
  }
  return {{}, lock};
}

void HostDosFileSystem::ReleaseLock(FileHandle lock) { close(lock); }

std::optional<ContentStamp> HostDosFileSystem::StampContents(FileHandle handle) {
  return StampOfDescriptor(handle);
}

StoredExtents HostDosFileSystem::CompareStoredExtents(FileHandle a, FileHandle b) {
  return CompareExtentsOfDescriptors(a, b);
}

size_t HostDosFileSystem::ReadersAtOnce() {
  constexpr size_t kMostReaders = 4;
  return std::min(ProcessorsOfThisProcess(), kMostReaders);
}

TransferResult HostDosFileSystem::ReadAt(FileHandle handle, std::int64_t offset,
                                         std::span<std::uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = pread(handle, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {Failed(HostCall::kRead, handle), done};
    if (got == 0) break;  // end of file
    done += static_cast<size_t>(got);
  }
  return {{}, done};
}

TransferResult HostDosFileSystem::WriteAt(FileHandle handle, std::int64_t offset,
                                          std::span<const std::uint8_t> bytes) {
  // The system would write up to the limit and then fail, leaving a record half written: such
  // a write is not begun, and fails as the system would have. SIGXFSZ is the caller's to ignore.
  if (fileSizeLimit_ && static_cast<std::uint64_t>(offset) + bytes.size() > *fileSizeLimit_) {
    errno = EFBIG;
    return {Failed(HostCall::kWrite, handle), 0};
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = pwrite(handle, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    // A full disk is a failure with the count written so far.
    if (put < 0) return {Failed(HostCall::kWrite, handle), done};
    if (put == 0) break;
    done += static_cast<size_t>(put);
  }
  return {{}, done};
}

LengthResult HostDosFileSystem::Length(FileHandle handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return {Failed(HostCall::kOpen, handle)};
  return {{}, static_cast<std::int64_t>(info.st_size)};
}

}  // namespace cdonline
