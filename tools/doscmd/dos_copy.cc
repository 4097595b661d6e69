#include "tools/doscmd/dos_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "platform/base/descriptor.h"
#include "tools/doscmd/copy_bytes.h"
#include "tools/doscmd/new_file.h"

namespace cdonline {
namespace {

// Whether an existing destination may be written in place: only a regular file of one name
// (never through a hard link into another name's file) that the user who copies owns.
bool MayCopyInPlace(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == geteuid();
}

// The copy straight into an existing regular file, for a directory where no file can be made.
// Never through a symbolic link, and never into another file than the one looked at.
DosCode CopyInPlace(int input, const std::string& destination, const struct stat& looked,
                    mode_t mode) {
  Descriptor output(open(destination.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (output.Get() < 0) return DosCodeOf(errno, CopyStep::kInPlace);
  struct stat info {};
  if (fstat(output.Get(), &info) != 0) return DosCodeOf(errno);
  if (!MayCopyInPlace(info) || info.st_ino != looked.st_ino || info.st_dev != looked.st_dev) {
    return DosCodeOf(EACCES);
  }
  fcntl(output.Get(), F_SETFL, fcntl(output.Get(), F_GETFL) & ~O_NONBLOCK);
  std::int64_t copied = 0;
  DosCode failure = CopyBytes(input, output.Get(), &copied);
  if (failure == kDone && ftruncate(output.Get(), static_cast<off_t>(copied)) != 0) {
    failure = DosCodeOf(errno);
  }
  // The mode of a new copy, whatever the old file had: no set-id bit, nothing wider.
  if (failure == kDone) failure = FinishFile(output.Get(), mode);
  if (failure == kDone && close(output.Release()) != 0) failure = DosCodeOf(errno);
  return failure;
}

CopyOutcome SourceFailure(DosCode code) {
  return {CopyOutcome::Failure::kSource, code, LastCopyError()};
}
CopyOutcome DestinationFailure(DosCode code) {
  return {CopyOutcome::Failure::kDestination, code, LastCopyError()};
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

CopyOutcome CopyDosFile(std::string_view source, std::string_view destination,
                        const EnvironmentLookup& environment) {
  LastCopyError() = 0;
  ResolvedPath from = ResolveDosPath(source, environment);
  if (from.dosCode != DosCode::kNone) return SourceFailure(from.dosCode);
  ResolvedPath to = ResolveDosPath(destination, environment);
  if (to.dosCode != DosCode::kNone && to.dosCode != DosCode::kFileNotFound) {
    return DestinationFailure(to.dosCode);
  }

  Descriptor input(open(from.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sourceInfo {};
  if (input.Get() < 0) return SourceFailure(DosCodeOf(errno));
  if (fstat(input.Get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    return SourceFailure(DosCode::kAccessDenied);
  }
  fcntl(input.Get(), F_SETFL, fcntl(input.Get(), F_GETFL) & ~O_NONBLOCK);

  // The destination as it stands; a symbolic link is replaced, never followed.
  struct stat existing {};
  bool exists = to.dosCode == DosCode::kNone && lstat(to.hostPath.c_str(), &existing) == 0;
  bool regular = exists && S_ISREG(existing.st_mode);
  if (exists && !regular && !S_ISLNK(existing.st_mode)) {
    return DestinationFailure(DosCode::kAccessDenied);
  }
  if (regular && existing.st_dev == sourceInfo.st_dev && existing.st_ino == sourceInfo.st_ino) {
    return {CopyOutcome::Failure::kOntoItself, DosCode::kNone};
  }
  // The copy is never readable by more users than its source, whatever an older copy had.
  mode_t mode = sourceInfo.st_mode & kPermissionBits & ~CurrentUmask();

  bool denied = false;
  DosCode failure = CopyByRename(input.Get(), to.hostPath, mode, &denied);
  if (failure != kDone && denied && regular && MayCopyInPlace(existing)) {
    if (lseek(input.Get(), 0, SEEK_SET) != 0) return SourceFailure(DosCodeOf(errno));
    failure = CopyInPlace(input.Get(), to.hostPath, existing, mode);
  }
  if (failure != kDone) return DestinationFailure(failure);
  return {};
}

}  // namespace cdonline
