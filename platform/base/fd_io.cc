/*
 * Wraps write and read in loops that start again when a signal interrupts them.
 */
#include "platform/base/fd_io.h"

#include <unistd.h>
#include <cerrno>

namespace cdonline {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

ssize_t ReadRetrying(int fd, void* buffer, size_t size) {
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  // Can be fewer bytes than asked for; 0 is the end of the file.
  return got;
}

}  // namespace cdonline
