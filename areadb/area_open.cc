/*
 * Opens FAREA.DAT, creating it when missing, and settles for one-way access when reading and
 * writing together is refused. The first opening hands the file to TakeRunLock; later ones must
 * find the same identity. Only a file that passes is kept in the session, under the number now in
 * AreaFileNumber.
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
  OpenResult opened = Files().Open(path, FileAccess::kReadWrite);
  FileAccess access = FileAccess::kReadWrite;
  if (opened.status.Is(DosCode::kFileNotFound)) {
    DosStatus created = Files().Create(path);
    Session().readOnlyMedium = Session().readOnlyMedium || created.Is(DosCode::kWriteProtected);
    FailUnlessOk(created, kCreateFailed);
    // Create gives back a status but no handle, so the new file is opened again.
    opened = Files().Open(path, access);
  }
  Session().readOnlyMedium = Session().readOnlyMedium || opened.status.Is(DosCode::kWriteProtected);
  for (FileAccess fallback : {FileAccess::kWriteOnly, FileAccess::kReadOnly}) {
    if (opened.status.Ok() || opened.status.deviceFault) break;
    access = fallback;
    opened = Files().Open(path, access);
  }
  FailUnlessOk(opened.status, kOpenFailed);
  if (!Session().runFile) {
    TakeRunLock(opened);
  } else if (opened.identity != *Session().runFile) {
    Files().Close(opened.handle);
    RequireTheRunsAreaFile(opened.identity);
  }
  // The access that succeeded is kept with the handle, because the transfers check it before they
  // touch the file.
  Session().Keep(AreaFileNumber, OpenFile{opened.handle, access, opened.characterDevice});
}

bool AreaFileOnReadOnlyMedium() { return Session().readOnlyMedium; }

}  // namespace cdonline
