/*
 * Writes a record file from scratch through HostDosFileSystem: the constructor leaves an empty
 * open file, each Append goes at the end, and Close reports whether the data was stored.
 */
#include "tools/database_writer/new_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "areadb/area_file.h"

namespace cdonline {

NewDatabase::NewDatabase(const std::string& directory) : path_(directory + "/MWORK/FAREA.DAT") {
  // The results are ignored because an existing directory is fine; a missing one makes Create
  // below fail.
  mkdir(directory.c_str(), 0777);
  mkdir((directory + "/MWORK").c_str(), 0777);
  unlink(path_.c_str());
  std::string dosPath = AreaFilePathFor(directory);
  OpenResult opened{files_.Create(dosPath)};
  if (opened.status.Ok()) opened = files_.Open(dosPath, FileAccess::kReadWrite);
  if (!opened.status.Ok()) throw std::runtime_error("cannot create " + path_);
  handle_ = opened.handle;
}

NewDatabase::~NewDatabase() {
  if (handle_ >= 0) files_.Close(handle_);
}

void NewDatabase::Append(const AreaRecord& record) {
  TransferResult written =
      files_.WriteAt(handle_, records_ * static_cast<std::int64_t>(kAreaRecordLength), record);
  if (!written.status.Ok() || written.count != record.size()) {
    throw std::runtime_error("cannot write " + path_);
  }
  ++records_;
}

void NewDatabase::Close() {
  bool stored = files_.Flush(handle_).Ok();
  // Close comes before && so that it runs even after a failed flush; handle_ then becomes -1 to
  // keep the destructor from closing again.
  stored = files_.Close(handle_).Ok() && stored;
  handle_ = -1;
  if (!stored) throw std::runtime_error("cannot write " + path_);
}

}  // namespace cdonline
