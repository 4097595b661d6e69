// What the files of the FAREA.DAT unit share (area_open, area_run_lock, area_transfer,
// area_close, area_owner): the host's files, the current session and the run lock. Not for
// callers of the unit.
#pragma once

#include "areadb/area_session.h"
#include "areadb/error_tables.h"
#include "platform/services/host_services.h"

namespace cdonline::area_file_parts {

using OpenFile = AreaSession::OpenFile;

inline DosFileSystem& Files() { return CurrentServices().files; }
inline AreaSession& Session() { return CurrentSession(); }

// The run's first opening: the lock, and which file the run works on from now on
// (area_run_lock.cc).
void TakeRunLock(const OpenResult& opened);

}  // namespace cdonline::area_file_parts
