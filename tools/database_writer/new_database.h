// For the programs that write example and benchmark databases: a new DIRECTORY/MWORK/FAREA.DAT
// on the host, written record after record.
#pragma once

#include <cstdint>
#include <string>

#include "areadb/area_record.h"
#include "platform/files/host_dos_fs.h"

namespace cdonline {

class NewDatabase {
 public:
  // Creates DIRECTORY and DIRECTORY/MWORK as needed and starts FAREA.DAT empty, an old one
  // removed. Throws std::runtime_error, saying why, when the file cannot be made.
  explicit NewDatabase(const std::string& directory);
  ~NewDatabase();
  NewDatabase(const NewDatabase&) = delete;
  NewDatabase& operator=(const NewDatabase&) = delete;

  // Writes `record` after the last one. Throws std::runtime_error when it cannot.
  void Append(const AreaRecord& record);
  // Flushes and closes the file. Throws std::runtime_error when it cannot.
  void Close();

 private:
  std::string path_;
  // Host paths only: no drive letter is mapped.
  HostDosFileSystem files_{[](const char*) -> const char* { return nullptr; }};
  FileHandle handle_ = -1;
  std::int64_t records_ = 0;
};

}  // namespace cdonline
