/*
 * Answers DOS-style file requests with Linux system calls on plain descriptors. Paths go through
 * ResolveDosPath first, and the descriptor that Open or LockDirectory returns is the handle for
 * later calls. No table of open handles is kept here, so the caller must end each one with Close
 * or ReleaseLock. An errno becomes a DosStatus through StatusFromErrno, while a full disk is told
 * apart where data is written or flushed.
 */
#include "platform/host_dos_fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace cdonline {
namespace {

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::kReadWrite:
      return O_RDWR;
    case FileAccess::kWriteOnly:
      return O_WRONLY;
    case FileAccess::kReadOnly:
      return O_RDONLY;
  }
  // Reached only by a value outside the cases above, which then gets the least access.
  return O_RDONLY;
}

}  // namespace

DosStatus StatusFromErrno(int error, Transfer transfer) {
  // A device fault takes precedence: it travels with the status under the general failure code,
  // and only other errors get a code of their own.
  std::optional<DeviceFault> fault = DeviceFaultFromErrno(error, transfer);
  if (fault) return {DosCode::kGeneralFailure, fault};
  return {DosCodeFromErrno(error)};
}

HostDosFileSystem::HostDosFileSystem(EnvironmentLookup environment)
    : environment_(environment ? std::move(environment)
                               : [](const char* name) { return std::getenv(name); }) {}

OpenResult HostDosFileSystem::Open(std::string_view dosPath, FileAccess access) {
  ResolvedPath path = ResolveDosPath(dosPath, environment_);
  if (path.dosCode != DosCode::kNone) return {{path.dosCode}};
  // Non-blocking, so that opening a pipe cannot hang; cleared again below.
  int fd = open(path.hostPath.c_str(), OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {StatusFromErrno(errno, Transfer::kReading)};
  struct stat info {};
  // Linux opens a directory for reading without complaint, so it has to be refused here, after the
  // open.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return {{DosCode::kAccessDenied}};
  }
  // Left non-blocking, an empty pipe would give EAGAIN instead of waiting.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool device = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  return {{}, fd, device};
}

DosStatus HostDosFileSystem::Create(std::string_view dosPath) {
  ResolvedPath path = ResolveDosPath(dosPath, environment_);
  if (path.dosCode == DosCode::kNone) return {};  // it came into being meanwhile
  // Only a missing file may be created; any other lookup failure goes back unchanged.
  if (path.dosCode != DosCode::kFileNotFound) return {path.dosCode};
  // With O_EXCL a file that appears after the lookup is neither opened nor truncated, and its
  // EEXIST counts as success below. The umask narrows 0666.
  int fd = open(path.hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno != EEXIST) return StatusFromErrno(errno, Transfer::kWriting);
  if (fd >= 0) close(fd);
  return {};
}

// What storage reports when written data cannot be kept: no room, or an I/O error.
DosStatus StoreStatusFromErrno(int error) {
  if (error == ENOSPC || error == EDQUOT) return {DosCode::kDiskFull};
  return StatusFromErrno(error, Transfer::kWriting);
}

DosStatus HostDosFileSystem::Close(FileHandle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (close(handle) != 0 && errno != EINTR) return StoreStatusFromErrno(errno);
  return {};
}

DosStatus HostDosFileSystem::Flush(FileHandle handle) {
  int result;
  do {
    result = fdatasync(handle);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return StoreStatusFromErrno(errno);
  return {};
}

LockResult HostDosFileSystem::LockDirectory(std::string_view dosPath) {
  ResolvedPath path = ResolveDosPath(dosPath, environment_);
  if (path.dosCode != DosCode::kNone) return {{path.dosCode}};
  int fd = open(path.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return {errno == ENOTDIR ? DosStatus{DosCode::kPathNotFound}
                             : StatusFromErrno(errno, Transfer::kReading)};
  }
  int result;
  do {
    // The lock belongs to this open descriptor and lasts until it is closed. LOCK_NB makes a
    // directory locked elsewhere a sharing violation at once, not a wait.
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved first, since close may overwrite errno.
    int error = errno;
    close(fd);
    return {error == EWOULDBLOCK ? DosStatus{DosCode::kSharingViolation}
                                 : StatusFromErrno(error, Transfer::kReading)};
  }
  return {{}, fd};
}

void HostDosFileSystem::ReleaseLock(FileHandle lock) { close(lock); }

TransferResult HostDosFileSystem::ReadAt(FileHandle handle, std::int64_t offset,
                                         std::span<std::uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // One read may give less than asked, so the rest is asked for further on: if 200 of 512 bytes
    // at offset 1024 arrive, the next call wants 312 at 1224.
    ssize_t got = pread(handle, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {StatusFromErrno(errno, Transfer::kReading), done};
    if (got == 0) break;  // end of file
    done += static_cast<size_t>(got);
  }
  // A count below the requested size with a good status means the file ended early.
  return {{}, done};
}

TransferResult HostDosFileSystem::WriteAt(FileHandle handle, std::int64_t offset,
                                          std::span<const std::uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = pwrite(handle, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    // A full disk is a short write, which the caller reports as such.
    if (put < 0 && (errno == ENOSPC || errno == EDQUOT)) break;
    // The count still tells how many bytes were written before the error.
    if (put < 0) return {StatusFromErrno(errno, Transfer::kWriting), done};
    // Without this, a write that takes nothing would repeat forever.
    if (put == 0) break;
    done += static_cast<size_t>(put);
  }
  return {{}, done};
}

LengthResult HostDosFileSystem::Length(FileHandle handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return {StatusFromErrno(errno, Transfer::kReading)};
  return {{}, static_cast<std::int64_t>(info.st_size)};
}

}  // namespace cdonline
