// Preloaded into the real programs by the fault tests: fails the Nth positioned read or write
// with a chosen errno, as a failing disk would.
//   CDONLINE_FAULT=pread:3:5   the third pread fails with EIO (5)
//   CDONLINE_FAULT=pwrite:2:28 the second pwrite fails with ENOSPC (28)
#include <dlfcn.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  bool onRead = false;
  long nth = 0;
  int error = 0;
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
  if (*rest == ':') fault.error = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
  return fault;
}

const Fault g_fault = ReadFault();
std::atomic<long> g_reads{0};
std::atomic<long> g_writes{0};

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Fails(bool read) {
  long count = read ? ++g_reads : ++g_writes;
  return g_fault.error != 0 && g_fault.onRead == read && count == g_fault.nth;
}

using ReadFunction = ssize_t (*)(int, void*, size_t, off_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t, off_t);

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ReadFunction>("pread");
  if (Fails(true)) {
    errno = g_fault.error;
    return -1;
  }
  return next(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return pread(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static const auto next = Next<WriteFunction>("pwrite");
  if (Fails(false)) {
    errno = g_fault.error;
    return -1;
  }
  return next(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  return pwrite(fd, buffer, size, offset);
}
}
