#include "tools/doscmd/copy_bytes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <string_view>

#include "platform/base/fd_io.h"

namespace cdonline {
namespace {

// Whether a clone or an in-kernel copy failed only because this pair of files cannot have it
// (another file system, no support), so that the next way should be tried.
bool NotSupportedHere(int error) {
  return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS ||
         error == ENOTTY || error == EBADF || error == ETXTBSY || error == EPERM;
}

}  // namespace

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

}  // namespace cdonline
