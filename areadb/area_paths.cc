/*
 * Builds the database's DOS paths by joining a fixed tail to a prefix and putting the whole,
 * prefix included, in upper case; the forms without an argument read DrivePrefix afresh at each
 * call.
 */
#include "areadb/area_paths.h"

#include <string>

#include "platform/base/ascii_case.h"

namespace cdonline {

std::string DrivePrefix;

std::string AreaFilePathFor(std::string_view prefix) {
  return AsciiUpperText(std::string(prefix) + "\\MWORK\\FAREA.DAT");
}

std::string AreaDirectoryPathFor(std::string_view prefix) {
  return AsciiUpperText(std::string(prefix) + "\\MWORK");
}

std::string BackupFilePathFor(std::string_view prefix) {
  return AsciiUpperText(std::string(prefix) + "\\MWORK\\FAREA.006");
}

std::string AreaFilePath() { return AreaFilePathFor(DrivePrefix); }

std::string AreaDirectoryPath() { return AreaDirectoryPathFor(DrivePrefix); }

}  // namespace cdonline
