// make_example_db DESCRIPTION DIRECTORY: writes DIRECTORY/MWORK/FAREA.DAT from a readable
// description (see examples/areas.txt), through the same record accessors as cdonline.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "areadb/area_accessors.h"
#include "tools/new_database.h"

namespace {

// The end set also holds \r, so a description with CRLF line endings yields the same fields. The
// all-blank case returns first because substr throws when its start is npos.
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
  try {
    NewDatabase database(directory);
    std::string line;
    for (int lineNumber = 1; std::getline(description, line); ++lineNumber) {
      line = Trim(line);
      // Skipped lines still advance lineNumber, so an error message gives the line's true place in
      // the description.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string cdrom, offline, disc, name;
      // Three fields end at a bar and the fourth takes the rest, so "1 | 0 | 3 | Games | Misc"
      // gives disc 3 and the name "Games | Misc". A line ending at its third bar is rejected,
      // since the last getline has nothing to read.
      if (!std::getline(fields, cdrom, '|') || !std::getline(fields, offline, '|') ||
          !std::getline(fields, disc, '|') || !std::getline(fields, name)) {
        std::fprintf(stderr, "%s:%d: expected cdrom | offline | disc | name\n", argv[1],
                     lineNumber);
        return 1;
      }
      AreaRecord record{};
      BlankRecord(record);
      // stoi skips leading blanks and stops at the first non-digit, so " 3 " needs no Trim.
      SetCdRomFlag(record, static_cast<std::int16_t>(std::stoi(cdrom)));
      SetOfflineFlag(record, static_cast<std::int16_t>(std::stoi(offline)));
      SetOfflineCdNumber(record, static_cast<std::int16_t>(std::stoi(disc)));
      name = Trim(name);
      SetText0(record, name);
      database.Append(record);
    }
    database.Close();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "make_example_db: %s\n", error.what());
    return 1;
  }
  return 0;
}
