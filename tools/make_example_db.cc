// make_example_db DESCRIPTION DIRECTORY: writes DIRECTORY/MWORK/FAREA.DAT from a readable
// description (see examples/areas.txt), through the same record accessors as cdonline.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "areadb/area_accessors.h"
#include "areadb/area_file.h"
#include "platform/host_dos_fs.h"
#include "platform/run_end.h"
#include "tools/new_database.h"

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cdonline;
  if (argc != 3) {
    std::fputs("Usage: make_example_db DESCRIPTION DIRECTORY\n", stderr);
    return 2;
  }
  std::ifstream description(argv[1]);
  if (!description) {
    std::fprintf(stderr, "make_example_db: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string directory = argv[2];
  HostDosFileSystem fileSystem;
  try {
    StartNewDatabase(directory, fileSystem);
    std::int16_t record = 0;
    std::string line;
    for (int lineNumber = 1; std::getline(description, line); ++lineNumber) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string cdrom, offline, disc, name;
      if (!std::getline(fields, cdrom, '|') || !std::getline(fields, offline, '|') ||
          !std::getline(fields, disc, '|') || !std::getline(fields, name)) {
        std::fprintf(stderr, "%s:%d: expected cdrom | offline | disc | name\n", argv[1],
                     lineNumber);
        return 1;
      }
      ++record;
      BlankArea(record);
      SetCdRomFlag(static_cast<std::int16_t>(std::stoi(cdrom)));
      SetOfflineFlag(static_cast<std::int16_t>(std::stoi(offline)));
      SetOfflineCdNumber(static_cast<std::int16_t>(std::stoi(disc)));
      name = Trim(name);
      SetText0(name);
      WriteArea(record);
    }
    CloseAreaFile();
  } catch (const RunEnded& end) {
    std::fprintf(stderr, "make_example_db: error %d writing %s/MWORK/FAREA.DAT\n", end.errorNumber,
                 directory.c_str());
    return 1;
  }
  return 0;
}
