// One run's lifetime. While a RunScope lives, `host` is the run's host and the console has
// started on it; the run's state (the disc number, the record count, the records changed, the
// drive prefix, the area files, the run lock and the backup's digest) starts empty. On every
// way out the run's files are closed and its lock released while the host is still there,
// and all of it is forgotten, so nothing is left for a later run or test to meet.
#pragma once

#include "platform/host/host.h"

namespace cdonline {

class RunScope {
 public:
  explicit RunScope(Host& host);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  HostScope hostScope_;
};

}  // namespace cdonline
