// Preloaded into the real programs by the fault tests: fails the Nth call of a kind with a
// chosen errno, as a failing disk would, kills the process right after it, as a power cut or
// the OOM killer would, or holds the process at it until the test lets it go on.
//   CDONLINE_FAULT=pread:3:5          the third pread fails with EIO (5)
//   CDONLINE_FAULT=pwrite:2:28        the second pwrite fails with ENOSPC (28)
//   CDONLINE_FAULT=pwrite:1000:kill   the 1000th pwrite is done, then SIGKILL
//   CDONLINE_FAULT=pread:2:hold       the second pread waits (see CDONLINE_HOLD), then runs
//   CDONLINE_FAULT=close@FAREA.DAT:5:5  the fifth close of a descriptor of a file named
//                                     FAREA.DAT fails with EIO (the file is closed all the same)
//   CDONLINE_FAULT=tmpfile:1:95,fsync:1:5  the first open with O_TMPFILE fails with
//                                     EOPNOTSUPP, and the first fsync with EIO
//   CDONLINE_FAULT=fchmod:1:1         the first fchmod fails with EPERM, as on kernel vfat
// The kinds: pread, pwrite, fsync, fdatasync, close, tmpfile (an open with O_TMPFILE), fchmod.
// Each process counts its own calls from its start (a program it starts counts afresh); with
// CDONLINE_FAULT_PROGRAM=doscmd only the program of that file name (of /proc/self/exe) has
// faults, every other one runs untouched.
// CDONLINE_FILE_SYSTEM_TYPE=4d44 makes every fstatfs and statfs of the program report that type
// (f_type, in hex), as a file system this kernel lacks would: vfat (4d44), exfat (2011bab0).
// A hold writes the process id to CDONLINE_HOLD/held (whole, by a rename) and waits until
// CDONLINE_HOLD/release exists, or CDONLINE_HOLD itself is gone; a process left held for ten
// minutes goes on by itself, so that a test that died cannot leave it behind for ever.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

enum class Kind { kPread, kPwrite, kFsync, kFdatasync, kClose, kTmpfile, kFchmod, kCount };
enum class Action { kFail, kKill, kHold };

struct Fault {
  Kind kind = Kind::kCount;
  char fileName[64] = {};  // only calls on a descriptor of a file of this name count
  long nth = 0;
  Action action = Action::kFail;
  int error = 0;
  std::atomic<long> calls{0};
};

constexpr const char* kKindNames[] = {"pread", "pwrite",  "fsync", "fdatasync",
                                      "close", "tmpfile", "fchmod"};
constexpr int kMaxFaults = 8;

// Filled once, without allocating: some of these calls come before or inside malloc's own
// start, and from the sanitizers' runtimes.
struct Faults {
  Fault list[kMaxFaults];
  int count = 0;
  bool active = false;
};

bool ParseFault(const char* text, size_t length, Fault* fault) {
  char item[128];
  if (length >= sizeof item) return false;
  std::memcpy(item, text, length);
  item[length] = '\0';
  char* colon = std::strchr(item, ':');
  if (colon == nullptr) return false;
  *colon = '\0';
  char* at = std::strchr(item, '@');
  if (at != nullptr) {
    *at = '\0';
    std::snprintf(fault->fileName, sizeof fault->fileName, "%s", at + 1);
  }
  for (int k = 0; k < static_cast<int>(Kind::kCount); ++k) {
    if (std::strcmp(item, kKindNames[k]) == 0) fault->kind = static_cast<Kind>(k);
  }
  if (fault->kind == Kind::kCount) return false;
  char* rest = nullptr;
  fault->nth = std::strtol(colon + 1, &rest, 10);
  if (std::strcmp(rest, ":kill") == 0) {
    fault->action = Action::kKill;
  } else if (std::strcmp(rest, ":hold") == 0) {
    fault->action = Action::kHold;
  } else if (*rest == ':') {
    fault->error = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
  } else {
    return false;
  }
  return true;
}

// Whether this process is the program the faults are for.
bool ForThisProgram() {
  const char* program = std::getenv("CDONLINE_FAULT_PROGRAM");
  if (program == nullptr || program[0] == '\0') return true;
  char exe[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length < 0) return false;
  exe[length] = '\0';
  const char* slash = std::strrchr(exe, '/');
  return std::strcmp(slash == nullptr ? exe : slash + 1, program) == 0;
}

Faults g_faults;

bool ReadFaults(Faults* faults) {
  const char* setting = std::getenv("CDONLINE_FAULT");
  if (setting == nullptr || !ForThisProgram()) return false;
  while (*setting != '\0' && faults->count < kMaxFaults) {
    size_t length = std::strcspn(setting, ",");
    if (ParseFault(setting, length, &faults->list[faults->count])) ++faults->count;
    setting += length;
    if (*setting == ',') ++setting;
  }
  faults->active = faults->count > 0;
  return faults->active;
}

Faults& TheFaults() {
  static const bool read = ReadFaults(&g_faults);
  static_cast<void>(read);
  return g_faults;
}

// Whether descriptor `fd` is of a file whose last name component is `name`.
bool DescriptorNamed(int fd, const char* name) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = '\0';
  const char* slash = std::strrchr(target, '/');
  return std::strcmp(slash == nullptr ? target : slash + 1, name) == 0;
}

// Counts the call (of descriptor `fd`, or -1) with every fault of its kind; the fault it is
// the chosen call of, or null.
Fault* Chosen(Kind kind, int fd) {
  Faults& faults = TheFaults();
  if (!faults.active) return nullptr;
  Fault* chosen = nullptr;
  for (int i = 0; i < faults.count; ++i) {
    Fault& fault = faults.list[i];
    if (fault.kind != kind) continue;
    if (fault.fileName[0] != '\0' && (fd < 0 || !DescriptorNamed(fd, fault.fileName))) continue;
    if (++fault.calls == fault.nth) chosen = &fault;
  }
  return chosen;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The file system type fstatfs and statfs report in place of the real one; 0 for the real one.
decltype(statfs::f_type) ReportedFileSystemType() {
  static const decltype(statfs::f_type) type = [] {
    const char* setting = std::getenv("CDONLINE_FILE_SYSTEM_TYPE");
    if (setting == nullptr || setting[0] == '\0' || !ForThisProgram()) return 0L;
    return std::strtol(setting, nullptr, 16);
  }();
  return type;
}

// Says "held" in CDONLINE_HOLD and waits there for the release, with errno kept.
void Hold() {
  int savedErrno = errno;
  const char* directory = std::getenv("CDONLINE_HOLD");
  if (directory == nullptr) return;
  char held[PATH_MAX], partial[PATH_MAX], release[PATH_MAX];
  std::snprintf(held, sizeof held, "%s/held", directory);
  std::snprintf(partial, sizeof partial, "%s/held.partial", directory);
  std::snprintf(release, sizeof release, "%s/release", directory);
  int fd = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd >= 0) {
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
    if (write(fd, pid, static_cast<size_t>(length)) != length) {
      // The test sees no pid; it still sees the hold.
    }
    syscall(SYS_close, fd);
    rename(partial, held);
  }
  const timespec pause{0, 2'000'000};
  for (long waited = 0;
       access(release, F_OK) != 0 && access(directory, F_OK) == 0 && waited < 300'000; ++waited) {
    nanosleep(&pause, nullptr);
  }
  errno = savedErrno;
}

// Before the call: a hold waits here; a failure is reported (true) in place of the call.
bool FailsBefore(Fault* fault) {
  if (fault == nullptr) return false;
  if (fault->action == Action::kHold) Hold();
  if (fault->action != Action::kFail) return false;
  errno = fault->error;
  return true;
}

// After a call that was done: the kill, if chosen.
template <typename Result>
Result After(Fault* fault, Result result) {
  if (fault != nullptr && fault->action == Action::kKill) raise(SIGKILL);
  return result;
}

using ReadFunction = ssize_t (*)(int, void*, size_t, off_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t, off_t);
using SyncFunction = int (*)(int);
using OpenFunction = int (*)(const char*, int, ...);
using ChmodFunction = int (*)(int, mode_t);
using StatfsFunction = int (*)(int, struct statfs*);
using Statfs64Function = int (*)(int, struct statfs64*);
using PathStatfsFunction = int (*)(const char*, struct statfs*);
using PathStatfs64Function = int (*)(const char*, struct statfs64*);

bool NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// Whether an open with these flags fails in place of being done.
bool OpenFails(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && FailsBefore(Chosen(Kind::kTmpfile, -1));
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ReadFunction>("pread");
  Fault* fault = Chosen(Kind::kPread, fd);
  if (FailsBefore(fault)) return -1;
  return After(fault, next(fd, buffer, size, offset));
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return pread(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static const auto next = Next<WriteFunction>("pwrite");
  Fault* fault = Chosen(Kind::kPwrite, fd);
  if (FailsBefore(fault)) return -1;
  return After(fault, next(fd, buffer, size, offset));
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  return pwrite(fd, buffer, size, offset);
}

int fsync(int fd) {
  static const auto next = Next<SyncFunction>("fsync");
  Fault* fault = Chosen(Kind::kFsync, fd);
  if (FailsBefore(fault)) return -1;
  return After(fault, next(fd));
}

int fdatasync(int fd) {
  static const auto next = Next<SyncFunction>("fdatasync");
  Fault* fault = Chosen(Kind::kFdatasync, fd);
  if (FailsBefore(fault)) return -1;
  return After(fault, next(fd));
}

int fchmod(int fd, mode_t mode) {
  static const auto next = Next<ChmodFunction>("fchmod");
  Fault* fault = Chosen(Kind::kFchmod, fd);
  if (FailsBefore(fault)) return -1;
  return After(fault, next(fd, mode));
}

int fstatfs(int fd, struct statfs* info) {
  static const auto next = Next<StatfsFunction>("fstatfs");
  int result = next(fd, info);
  if (result == 0 && ReportedFileSystemType() != 0) info->f_type = ReportedFileSystemType();
  return result;
}

int fstatfs64(int fd, struct statfs64* info) {
  static const auto next = Next<Statfs64Function>("fstatfs64");
  int result = next(fd, info);
  if (result == 0 && ReportedFileSystemType() != 0) info->f_type = ReportedFileSystemType();
  return result;
}

int statfs(const char* path, struct statfs* info) {
  static const auto next = Next<PathStatfsFunction>("statfs");
  int result = next(path, info);
  if (result == 0 && ReportedFileSystemType() != 0) info->f_type = ReportedFileSystemType();
  return result;
}

int statfs64(const char* path, struct statfs64* info) {
  static const auto next = Next<PathStatfs64Function>("statfs64");
  int result = next(path, info);
  if (result == 0 && ReportedFileSystemType() != 0) info->f_type = ReportedFileSystemType();
  return result;
}

// A failed close has closed the descriptor all the same, as on Linux.
int close(int fd) {
  static const auto next = Next<SyncFunction>("close");
  Fault* fault = Chosen(Kind::kClose, fd);
  if (fault != nullptr && fault->action == Action::kFail) {
    next(fd);
    errno = fault->error;
    return -1;
  }
  FailsBefore(fault);
  return After(fault, next(fd));
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
    va_end(arguments);
  }
  static const auto next = Next<OpenFunction>("open");
  return OpenFails(flags) ? -1 : next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
    va_end(arguments);
  }
  return open(path, flags, mode);  // the same call on a 64-bit system, as pwrite64 is
}
}
