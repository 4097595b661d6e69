/*
 * Opens FAREA.DAT for the session and answers two questions about it for runs that only read.
 * OpenAreaFile settles the access mode, then which file the name stands for, and only then
 * registers the handle under AreaFileNumber. The other two functions close what they open and
 * touch neither the file number nor the run lock.
 */
#include "areadb/area_file.h"

#include <string>

#include "areadb/area_file_parts.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;
using namespace area_file_parts;

void OpenAreaFile() {
  AreaFileNumber = Session().TakeFreeFileNumber();
  std::string path = AreaFilePath();
  // Wildcards and the other characters DOS never allows in a name are a bad file name.
  if (HasBadNameCharacter(path)) RaiseFailure(ErrorNumber::kBadFileName, kOpenBadName);
  FileAccess access = Session().readsOnly ? FileAccess::kReadOnly : FileAccess::kReadWrite;
  OpenResult opened = Files().Open(path, access);
  // Only a missing file is created; a missing directory has another code and ends in the failure
  // below.
  if (opened.status.Is(DosCode::kFileNotFound) && !Session().readsOnly) {
    DosStatus created = Files().Create(path);
    Session().readOnlyMedium = Session().readOnlyMedium || created.Is(DosCode::kWriteProtected);
    FailUnlessOk(created, kCreateFailed);
    opened = Files().Open(path, access);
  }
  Session().readOnlyMedium = Session().readOnlyMedium || opened.status.Is(DosCode::kWriteProtected);
  // Each refusal moves on to the next mode, and access ends as the mode that worked, which the
  // session keeps. A device fault stops the attempts, as does a run that only reads.
  for (FileAccess fallback : {FileAccess::kWriteOnly, FileAccess::kReadOnly}) {
    if (opened.status.Ok() || opened.status.deviceFault || Session().readsOnly) break;
    access = fallback;
    opened = Files().Open(path, access);
  }
  FailUnlessOk(opened.status, kOpenFailed);
  if (!Session().runFile) {
    TakeRunLock(opened);
  } else if (opened.identity != *Session().runFile) {
    // The session does not hold this handle yet, so it is closed before the check below ends the
    // run.
    Files().Close(opened.handle);
    RequireTheRunsAreaFile(opened.identity);
  }
  Session().Keep(AreaFileNumber, OpenFile{opened.handle, access, opened.characterDevice});
}

bool AreaFileOnReadOnlyMedium() { return Session().readOnlyMedium; }

bool AreaFileExists() {
  std::string path = AreaFilePath();
  if (HasBadNameCharacter(path)) RaiseFailure(ErrorNumber::kBadFileName, kOpenBadName);
  OpenResult opened = Files().Open(path, FileAccess::kReadOnly);
  if (opened.status.Is(DosCode::kFileNotFound)) return false;
  FailUnlessOk(opened.status, kOpenFailed);
  FailUnlessOk(Files().Close(opened.handle), kCloseFailed);
  return true;
}

void RequireAreaFileWritable() {
  // No weaker mode is tried: write-only or read-only access does not count here.
  OpenResult opened = Files().Open(AreaFilePath(), FileAccess::kReadWrite);
  if (!opened.status.Ok()) {
    Session().readOnlyMedium =
        Session().readOnlyMedium || opened.status.Is(DosCode::kWriteProtected);
    // Where a run would open it for reading alone, its first write fails so.
    RaiseHostFailure(ErrorNumber::kPathFileAccessError, kWriteReadOnly, opened.status.hostError,
                     opened.status.hostPath, "it cannot be opened for writing");
  }
  FailUnlessOk(Files().Close(opened.handle), kCloseFailed);
}

}  // namespace cdonline
