// The paths of the database under DrivePrefix, as the host's DOS files take them.
#pragma once

#include <string>
#include <string_view>

namespace cdonline {

// The text in front of the first blank of the command line; put in front of every path.
extern std::string DrivePrefix;

// prefix + "\MWORK\FAREA.DAT", prefix + "\MWORK" and prefix + "\MWORK\FAREA.006" (the
// backup), letters a..z in upper case.
std::string AreaFilePathFor(std::string_view prefix);
std::string AreaDirectoryPathFor(std::string_view prefix);
std::string BackupFilePathFor(std::string_view prefix);

// The same for DrivePrefix.
std::string AreaFilePath();
std::string AreaDirectoryPath();

}  // namespace cdonline
