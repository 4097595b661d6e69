// One run's lifetime. While a RunScope lives, `host` is the run's host, the database's run
// state is its AreaSession (the area files, the run lock, the run file, the backup's digest and
// the interpreter's end, areadb/area_session.h) and the console has started on the host; the
// run's values (the disc number, the record count, the records changed, the signals held in the
// update, the drive prefix) start empty. On every way out the session closes the run's files
// and releases its lock while the host is still there, and all of it is forgotten, so nothing
// is left for a later run or test to meet.
#pragma once

#include "areadb/area_session.h"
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
  AreaSession session_;  // ends before the host does
};

}  // namespace cdonline
