/*
 * Prepares an empty area file, unlinking the old one and setting the file system and drive prefix
 * before OpenAreaFile runs.
 */
#include "tools/new_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include "areadb/area_file.h"

namespace cdonline {

void StartNewDatabase(const std::string& directory, HostDosFileSystem& fileSystem) {
  mkdir(directory.c_str(), 0777);
  mkdir((directory + "/MWORK").c_str(), 0777);
  unlink((directory + "/MWORK/FAREA.DAT").c_str());
  UseFileSystem(fileSystem);
  DrivePrefix = directory;
  OpenAreaFile();
}

}  // namespace cdonline
