/*
 * Checks both the last flush and the stream's error flag, since an earlier write may have failed
 * already.
 */
#include "platform/files/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cdonline {

bool FinishStandardOutput(const char* program) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(errno));
  return false;
}

}  // namespace cdonline
