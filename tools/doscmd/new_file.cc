#include "tools/doscmd/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/base/descriptor.h"
#include "platform/base/signals.h"
#include "tools/doscmd/copy_bytes.h"
#include "tools/doscmd/temporary_file.h"

namespace cdonline {
namespace {

std::string DirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// A directory where no file can be made: then an existing destination may be written in place.
bool IsDenied(DosCode code) {
  return code == DosCode::kAccessDenied || code == DosCode::kWriteProtected;
}

// A file system that keeps no permission bits (FAT and exFAT through FUSE give ENOSYS, the
// kernel's vfat EPERM) refuses to change them.
bool ModeIsFixedHere(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

void SyncDirectory(const std::string& directory) {
  Descriptor directoryFd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directoryFd.Get() >= 0) fsync(directoryFd.Get());
}

constexpr const char* kOwnDescriptors = "/proc/self/fd";

// A file of its own in `directory` that nobody else can open: unnamed where the file system
// allows it (so even SIGKILL leaves nothing behind), made with `mode` at once, for a file
// system that cannot change it later; else under a unique name, mode 0600, that a signal
// handler removes. `*named` tells which; `*failure` the DOS code when neither could be made.
int MakeTemporary(const std::string& directory, mode_t mode, std::string* name, bool* named,
                  DosCode* failure) {
  // An unnamed file is named through /proc, which some containers and chroots lack.
  int fd = access(kOwnDescriptors, F_OK) == 0
               ? open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & kPermissionBits)
               : -1;
  if (fd >= 0) {
    *named = false;
    return fd;
  }
  *failure = DosCodeOf(errno, CopyStep::kTemporary);
  if (IsDenied(*failure)) return -1;
  *name = directory + "/.doscmd-copy-XXXXXX";
  SignalsHeld held;
  fd = mkostemp(name->data(), O_CLOEXEC);
  if (fd >= 0) NoteTemporaryFile(name->c_str());
  if (fd < 0) *failure = DosCodeOf(errno, CopyStep::kTemporary);
  *named = true;
  return fd;
}

// Gives an unnamed temporary file a unique name in `directory`.
DosCode LinkTemporary(int fd, const std::string& directory, std::string* name) {
  std::string procPath = std::string(kOwnDescriptors) + "/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    *name = directory + "/.doscmd-copy-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      NoteTemporaryFile(name->c_str());
      return kDone;
    }
    if (errno != EEXIST) return DosCodeOf(errno);
  }
  return DosCodeOf(EEXIST);
}

}  // namespace

DosCode FinishFile(int fd, mode_t mode) {
  if (fchmod(fd, mode & kPermissionBits) != 0) {
    int refusal = errno;
    struct stat info {};
    if (!ModeIsFixedHere(refusal) || fstat(fd, &info) != 0 ||
        (info.st_mode & 07777 & ~(mode & kPermissionBits)) != 0) {
      return DosCodeOf(refusal);
    }
  }
  if (fsync(fd) != 0) return DosCodeOf(errno);
  return kDone;
}

DosCode CopyByRename(int input, const std::string& destination, mode_t mode, bool* denied) {
  std::string directory = DirectoryOf(destination);
  std::string name;
  bool named = false;
  DosCode made = kDone;
  Descriptor output(MakeTemporary(directory, mode, &name, &named, &made));
  if (output.Get() < 0) {
    *denied = IsDenied(made);
    return made;
  }
  std::int64_t copied = 0;
  DosCode failure = CopyBytes(input, output.Get(), &copied);
  if (failure == kDone) failure = FinishFile(output.Get(), mode);
  {
    SignalsHeld held;
    // An unnamed file gets its name only now, while no signal can end the program.
    if (failure == kDone && !named) {
      failure = LinkTemporary(output.Get(), directory, &name);
      named = failure == kDone;
    }
    if (failure == kDone && close(output.Release()) != 0) failure = DosCodeOf(errno);
    if (failure == kDone && rename(name.c_str(), destination.c_str()) != 0)
      failure = DosCodeOf(errno);
    if (failure != kDone && named) unlink(name.c_str());
    ForgetTemporaryFile();
  }
  if (failure == kDone) SyncDirectory(directory);
  return failure;
}

}  // namespace cdonline
