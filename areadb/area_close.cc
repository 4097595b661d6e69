#include "areadb/area_file.h"

#include <string>

#include "areadb/area_file_parts.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;
using namespace area_file_parts;

namespace {

// After a written file is flushed and closed: the name FAREA.DAT still names the run's file.
// A rename over it since the opening sent every write to a file that no longer has the name,
// and the file now in place has none of them.
void RequireTheNameOfTheWrittenFile() {
  OpenResult named = Files().Open(AreaFilePath(), FileAccess::kReadOnly);
  if (named.status.Ok()) Files().Close(named.handle);
  bool nameGone =
      named.status.Is(DosCode::kFileNotFound) || named.status.Is(DosCode::kPathNotFound);
  if (!named.status.Ok() && !nameGone) RaiseDosFailure(named.status, kDataFileReplacedInUpdate);
  if (nameGone || named.identity != *Session().runFile) {
    RaiseFailure(ErrorNumber::kPermissionDenied, kDataFileReplacedInUpdate,
                 "another file was put in its place during the update; the records were written "
                 "to the file that had the name when the run began (device " +
                     std::to_string(Session().runFile->device) + ", inode " +
                     std::to_string(Session().runFile->file) +
                     "), which no longer has it, and the file now named FAREA.DAT was not changed");
  }
}

}  // namespace

void CloseAreaFile() {
  OpenFile* file = Session().FileNamed(AreaFileNumber);
  if (file == nullptr) return;
  OpenFile closing = *file;
  Session().Forget(AreaFileNumber);
  // Records written are on the storage before the file counts as closed; a flush or close
  // that fails would otherwise lose them without a word.
  if (closing.written) {
    DosStatus flushed = Files().Flush(closing.handle);
    if (!flushed.Ok()) {
      Files().Close(closing.handle);
      FailUnlessOk(flushed, kFlushFailed);
    }
  }
  FailUnlessOk(Files().Close(closing.handle), kCloseFailed);
  if (closing.written && Session().runFile) RequireTheNameOfTheWrittenFile();
}

}  // namespace cdonline
