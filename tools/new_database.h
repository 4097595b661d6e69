// For the programs that write example and benchmark databases: a new, empty
// DIRECTORY/MWORK/FAREA.DAT on the host, opened as the area file.
#pragma once

#include <string>

#include "platform/host_dos_fs.h"

namespace cdonline {

// Creates DIRECTORY and DIRECTORY/MWORK as needed, removes an old FAREA.DAT, and opens a new
// empty one through `fileSystem` (which must outlive the writing). Fails as OpenAreaFile does.
void StartNewDatabase(const std::string& directory, HostDosFileSystem& fileSystem);

}  // namespace cdonline
