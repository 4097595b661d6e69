// Preloaded into the real programs by the fault tests: fails the Nth positioned read or write
// with a chosen errno, as a failing disk would, or kills the process right after it, as a
// power cut or the OOM killer would.
//   CDONLINE_FAULT=pread:3:5       the third pread fails with EIO (5)
//   CDONLINE_FAULT=pwrite:2:28     the second pwrite fails with ENOSPC (28)
//   CDONLINE_FAULT=pwrite:1000:kill the 1000th pwrite is done, then SIGKILL
#include <dlfcn.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  bool onRead = false;
  long nth = 0;
  int error = 0;
  bool kill = false;
};

Fault ReadFault() {
  Fault fault;
  const char* setting = std::getenv("CDONLINE_FAULT");
  if (setting == nullptr) return fault;
  if (std::strncmp(setting, "pread:", 6) == 0) {
    fault.onRead = true;
    setting += 6;
  } else if (std::strncmp(setting, "pwrite:", 7) == 0) {
    setting += 7;
  } else {
    return fault;
  }
  char* rest = nullptr;
  fault.nth = std::strtol(setting, &rest, 10);
  if (std::strcmp(rest, ":kill") == 0) {
    fault.kill = true;
  } else if (*rest == ':') {
    fault.error = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
  }
  return fault;
}

const Fault g_fault = ReadFault();
std::atomic<long> g_reads{0};
std::atomic<long> g_writes{0};

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Counts the call; true when it is the one the fault is for.
bool Chosen(bool read) {
  long count = read ? ++g_reads : ++g_writes;
  return g_fault.onRead == read && count == g_fault.nth;
}

// Runs a call that was not failed: the kill, if chosen, comes once it is done.
template <typename Call>
ssize_t ThenMaybeKill(bool chosen, Call call) {
  ssize_t result = call();
  if (chosen && g_fault.kill) raise(SIGKILL);
  return result;
}

using ReadFunction = ssize_t (*)(int, void*, size_t, off_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t, off_t);

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ReadFunction>("pread");
  bool chosen = Chosen(true);
  if (chosen && g_fault.error != 0) {
    errno = g_fault.error;
    return -1;
  }
  return ThenMaybeKill(chosen, [&] { return next(fd, buffer, size, offset); });
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return pread(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static const auto next = Next<WriteFunction>("pwrite");
  bool chosen = Chosen(false);
  if (chosen && g_fault.error != 0) {
    errno = g_fault.error;
    return -1;
  }
  return ThenMaybeKill(chosen, [&] { return next(fd, buffer, size, offset); });
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  return pwrite(fd, buffer, size, offset);
}
}
