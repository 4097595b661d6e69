#include "tools/doscmd/dos_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/base/fd_io.h"
#include "platform/base/message_text.h"
#include "platform/base/signals.h"
#include "platform/files/dos_fs.h"
#include "platform/files/host_errors.h"
#include "tools/doscmd/temporary_file.h"

namespace cdonline {
namespace {

// The complaint for a failure; the name is escaped, as it comes from the command text.
std::string MessageFor(DosCode code, std::string_view rawName) {
  std::string name = MessageText(rawName);
  switch (code) {
    case DosCode::kFileNotFound:
      return "File not found - " + name;
    case DosCode::kPathNotFound:
      return "The system cannot find the path specified.";
    case DosCode::kAccessDenied:
      return "Access denied - " + name;
    case DosCode::kInvalidDrive:
      return "Invalid drive - " + name;
    case DosCode::kInvalidName:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case DosCode::kDiskFull:
      return "Insufficient disk space";
    case DosCode::kWriteProtected: {
      char letter = DriveLetterOf(rawName);
      return "Write protect error writing " + (letter != 0 ? std::string("drive ") + letter : name);
    }
    default:
      return "General failure";
  }
}

DosCode DosCodeOf(int error, HostCall call = HostCall::kCopy) {
  return HostErrorStatus(error, call).dosCode;
}

constexpr DosCode kDone = DosCode::kNone;

std::string DirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Whether a clone or an in-kernel copy failed only because this pair of files cannot have it
// (another file system, no support), so that the next way should be tried.
bool NotSupportedHere(int error) {
  return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS ||
         error == ENOTTY || error == EBADF || error == ETXTBSY || error == EPERM;
}

// Copies everything from `from` (at its start) to `to` (empty, at its start), in the cheapest
// way the file system offers: a clone of the extents (copy-on-write file systems share them
// until one side changes), else a copy inside the kernel, else reads and writes. `*copied` is
// the length copied. kDone or the DOS code of the failure.
DosCode CopyBytes(int from, int to, std::int64_t* copied) {
  *copied = 0;
  struct stat source {};
  if (fstat(from, &source) != 0) return DosCodeOf(errno);
  if (ioctl(to, FICLONE, from) == 0) {
    *copied = source.st_size;
    return kDone;
  }
  if (!NotSupportedHere(errno)) return DosCodeOf(errno);
  bool inKernel = true;
  for (;;) {
    ssize_t moved = -1;
    if (inKernel) {
      moved = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
      if (moved < 0 && errno == EINTR) continue;
      if (moved < 0 && *copied == 0 && NotSupportedHere(errno)) {
        inKernel = false;
        continue;
      }
      if (moved < 0) return DosCodeOf(errno);
    } else {
      std::array<char, 64 * 1024> buffer{};
      moved = ReadRetrying(from, buffer.data(), buffer.size());
      if (moved < 0) return DosCodeOf(errno);
      if (moved > 0 && !WriteAll(to, std::string_view(buffer.data(), static_cast<size_t>(moved)))) {
        return DosCodeOf(errno);
      }
    }
    if (moved == 0) return kDone;
    *copied += moved;
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

constexpr mode_t kPermissionBits = 0777;

// A directory where no file can be made: then an existing destination may be written in place.
bool IsDenied(DosCode code) {
  return code == DosCode::kAccessDenied || code == DosCode::kWriteProtected;
}

// A file system that keeps no permission bits (FAT and exFAT through FUSE give ENOSYS, the
// kernel's vfat EPERM) refuses to change them.
bool ModeIsFixedHere(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Gives the permission bits and flushes to the disk; kDone or the DOS code of the failure.
// Where the file system refuses to set them, the mode the file has stands when it gives no
// bit beyond `mode`: never wider than asked, and no set-id or sticky bit.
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

void SyncDirectory(const std::string& directory) {
  Descriptor directoryFd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directoryFd.get() >= 0) fsync(directoryFd.get());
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
  *failure = DosCodeOf(errno, HostCall::kCopyTemporary);
  if (IsDenied(*failure)) return -1;
  *name = directory + "/.doscmd-copy-XXXXXX";
  SignalsHeld held;
  fd = mkostemp(name->data(), O_CLOEXEC);
  if (fd >= 0) NoteTemporaryFile(name->c_str());
  if (fd < 0) *failure = DosCodeOf(errno, HostCall::kCopyTemporary);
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

// The copy through a temporary file renamed over the destination. `*denied` is set when the
// directory does not let a file be made.
DosCode CopyByRename(int input, const std::string& destination, mode_t mode, bool* denied) {
  std::string directory = DirectoryOf(destination);
  std::string name;
  bool named = false;
  DosCode made = kDone;
  Descriptor output(MakeTemporary(directory, mode, &name, &named, &made));
  if (output.get() < 0) {
    *denied = IsDenied(made);
    return made;
  }
  std::int64_t copied = 0;
  DosCode failure = CopyBytes(input, output.get(), &copied);
  if (failure == kDone) failure = FinishFile(output.get(), mode);
  {
    SignalsHeld held;
    // An unnamed file gets its name only now, while no signal can end the program.
    if (failure == kDone && !named) {
      failure = LinkTemporary(output.get(), directory, &name);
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
  if (output.get() < 0) return DosCodeOf(errno, HostCall::kCopyInPlace);
  struct stat info {};
  if (fstat(output.get(), &info) != 0) return DosCodeOf(errno);
  if (!MayCopyInPlace(info) || info.st_ino != looked.st_ino || info.st_dev != looked.st_dev) {
    return DosCodeOf(EACCES);
  }
  fcntl(output.get(), F_SETFL, fcntl(output.get(), F_GETFL) & ~O_NONBLOCK);
  std::int64_t copied = 0;
  DosCode failure = CopyBytes(input, output.get(), &copied);
  if (failure == kDone && ftruncate(output.get(), static_cast<off_t>(copied)) != 0) {
    failure = DosCodeOf(errno);
  }
  // The mode of a new copy, whatever the old file had: no set-id bit, nothing wider.
  if (failure == kDone) failure = FinishFile(output.get(), mode);
  if (failure == kDone && close(output.Release()) != 0) failure = DosCodeOf(errno);
  return failure;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

CopyOutcome CopyDosFile(std::string_view source, std::string_view destination,
                        const EnvironmentLookup& environment) {
  ResolvedPath from = ResolveDosPath(source, environment);
  if (from.dosCode != DosCode::kNone) return {false, MessageFor(from.dosCode, source)};
  ResolvedPath to = ResolveDosPath(destination, environment);
  if (to.dosCode != DosCode::kNone && to.dosCode != DosCode::kFileNotFound) {
    return {false, MessageFor(to.dosCode, destination)};
  }

  Descriptor input(open(from.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sourceInfo {};
  if (input.get() < 0) return {false, MessageFor(DosCodeOf(errno), source)};
  if (fstat(input.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    return {false, MessageFor(DosCode::kAccessDenied, source)};
  }
  fcntl(input.get(), F_SETFL, fcntl(input.get(), F_GETFL) & ~O_NONBLOCK);

  // The destination as it stands; a symbolic link is replaced, never followed.
  struct stat existing {};
  bool exists = to.dosCode == DosCode::kNone && lstat(to.hostPath.c_str(), &existing) == 0;
  bool regular = exists && S_ISREG(existing.st_mode);
  if (exists && !regular && !S_ISLNK(existing.st_mode)) {
    return {false, MessageFor(DosCode::kAccessDenied, destination)};
  }
  if (regular && existing.st_dev == sourceInfo.st_dev && existing.st_ino == sourceInfo.st_ino) {
    return {false, "File cannot be copied onto itself"};
  }
  // The copy is never readable by more users than its source, whatever an older copy had.
  mode_t mode = sourceInfo.st_mode & kPermissionBits & ~CurrentUmask();

  bool denied = false;
  DosCode failure = CopyByRename(input.get(), to.hostPath, mode, &denied);
  if (failure != kDone && denied && regular && MayCopyInPlace(existing)) {
    if (lseek(input.get(), 0, SEEK_SET) != 0) return {false, MessageFor(DosCodeOf(errno), source)};
    failure = CopyInPlace(input.get(), to.hostPath, existing, mode);
  }
  if (failure != kDone) return {false, MessageFor(failure, destination)};
  return {true, {}};
}

DosCommand ParseDosCommand(std::string_view commandText) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t i = 0; i <= commandText.size(); ++i) {
    if (i == commandText.size() || commandText[i] == ' ') {
      if (i > start) words.push_back(commandText.substr(start, i - start));
      start = i + 1;
    }
  }
  if (words.empty()) return {};
  std::string verb(words[0]);
  for (char& c : verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (verb != "copy") return {DosCommand::Kind::kUnknown, {}, {}};
  if (words.size() != 3) return {DosCommand::Kind::kBadSyntax, {}, {}};
  return {DosCommand::Kind::kCopy, std::string(words[1]), std::string(words[2])};
}

CommandOutcome RunDosCommand(std::string_view commandText, const EnvironmentLookup& environment) {
  DosCommand command = ParseDosCommand(commandText);
  switch (command.kind) {
    case DosCommand::Kind::kEmpty:
      return {true, {}};
    case DosCommand::Kind::kUnknown:
      return {false, {"Bad command or file name"}};
    case DosCommand::Kind::kBadSyntax:
      return {false, {"The syntax of the command is incorrect.", "        0 file(s) copied."}};
    case DosCommand::Kind::kCopy:
      break;
  }
  CopyOutcome outcome = CopyDosFile(command.source, command.destination, environment);
  if (!outcome.copied) return {false, {outcome.message, "        0 file(s) copied."}};
  return {true, {"        1 file(s) copied."}};
}

}  // namespace cdonline
