#include "platform/base/own_rights.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cdonline {
namespace {

bool StartedSetId() { return getuid() != geteuid() || getgid() != getegid(); }

// The capability sets of this process, through the system calls themselves: the sets are
// two 32-bit words each in version 3.
bool ReadCapabilities(__user_cap_data_struct (&sets)[_LINUX_CAPABILITY_U32S_3]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, sets) == 0;
}

bool HoldsAnyCapability() {
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (!ReadCapabilities(sets)) return true;  // not known: treated as held
  for (const auto& set : sets) {
    if (set.permitted != 0 || set.effective != 0 || set.inheritable != 0) return true;
  }
  return false;
}

// Ambient capabilities first: the kernel keeps them only while they are permitted and
// inheritable, and a program this one starts would get them back otherwise. An empty
// permitted set can always be set; the bounding set limits only what an exec could add, and
// with nothing permitted or inheritable an exec of a program without file capabilities adds
// nothing.
bool DropEveryCapability() {
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return false;
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capset, &header, none) != 0) return false;
  return !HoldsAnyCapability();
}

}  // namespace

void StartWithOwnRights(const char* program) {
  if (StartedSetId()) {
    std::fprintf(stderr,
                 "%s: started set-user-ID or set-group-ID (its real and effective ids differ); "
                 "refused, nothing done: it runs only with its caller's own rights "
                 "(chmod u-s,g-s removes the bit)\n",
                 program);
    _exit(kRefusedStartStatus);
  }
  if (getuid() != 0 && HoldsAnyCapability() && !DropEveryCapability()) {
    std::fprintf(stderr, "%s: cannot give up the capabilities it was started with (%s); refused\n",
                 program, std::strerror(errno));
    _exit(kRefusedStartStatus);
  }
}

}  // namespace cdonline
