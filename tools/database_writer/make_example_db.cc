// make_example_db DESCRIPTION DIRECTORY: writes DIRECTORY/MWORK/FAREA.DAT from a readable
// description (see examples/areas.txt): each line's columns set the record's fields of those
// names.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/database_writer/new_database.h"
#include "tools/database_writer/record_with_fields.h"

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  // The end also drops a \r, which getline leaves on lines that end in CRLF.
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The fields the description's columns set, in column order.
constexpr std::string_view kColumnFields[] = {"cdRomFlag", "offlineFlag", "offlineCdNumber",
                                              "text0"};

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
    // The old database is replaced before the first line is read, and records before a bad line
    // stay in the file, so a failed run can leave an incomplete one.
    NewDatabase database(directory);
    std::string line;
    for (int lineNumber = 1; std::getline(description, line); ++lineNumber) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::vector<FieldValue> values;
      for (std::string_view field : kColumnFields) {
        bool last = field == kColumnFields[std::size(kColumnFields) - 1];
        std::string column;
        // The last column runs to the end of the line, so a name may contain a bar: 0 | 1 | 3 |
        // A|B gives text0 the value A|B. With no text left for a column getline fails, so a line
        // without a name is refused.
        if (!std::getline(fields, column, last ? '\n' : '|')) {
          std::fprintf(stderr, "%s:%d: expected cdrom | offline | disc | name\n", argv[1],
                       lineNumber);
          return 1;
        }
        values.push_back({field, Trim(column)});
      }
      AreaRecord record{};
      // Caught here to report the line number; std::invalid_argument is a logic_error, which the
      // outer handler for runtime_error would let through.
      try {
        record = RecordWithFields(values);
      } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNumber, error.what());
        return 1;
      }
      database.Append(record);
    }
    // Closed explicitly because the destructor drops a failed close, while Close throws.
    database.Close();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "make_example_db: %s\n", error.what());
    return 1;
  }
  return 0;
}
