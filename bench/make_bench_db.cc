// make_bench_db DIRECTORY RECORDS DISCRECORDS: writes DIRECTORY/MWORK/FAREA.DAT with RECORDS
// areas: record 1 an online CD-ROM area, DISCRECORDS areas of offline disc 7 spread evenly
// through the file, and the rest offline on disc 3. Where every record is of disc 7 (the
// one-record database of the memory figure), none is online: a run on disc 7 finds its disc
// there and ends with status 0, as on the large database.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/database_writer/new_database.h"
#include "tools/database_writer/record_with_fields.h"

int main(int argc, char** argv) {
  using namespace cdonline;
  if (argc != 4) {
    std::fputs("Usage: make_bench_db DIRECTORY RECORDS DISCRECORDS\n", stderr);
    return 2;
  }
  std::string directory = argv[1];
  long records = std::atol(argv[2]);
  long discRecords = std::atol(argv[3]);
  if (records < 1 || records > 32767 || discRecords < 0 || discRecords > records) {
    std::fputs("make_bench_db: RECORDS must be 1..32767 and DISCRECORDS 0..RECORDS\n", stderr);
    return 2;
  }
  try {
    NewDatabase database(directory);
    long nextDisc = 0;  // areas of disc 7 at (k + 0.5) * records / discRecords
    for (long n = 1; n <= records; ++n) {
      bool ofDisc =
          nextDisc < discRecords && n == 1 + (2 * nextDisc + 1) * records / (2 * discRecords);
      if (ofDisc) ++nextDisc;
      bool online = n == 1 && discRecords < records;
      AreaRecord record = RecordWithFields({{"cdRomFlag", "1"},
                                            {"offlineFlag", online ? "0" : "1"},
                                            {"offlineCdNumber", online   ? "0"
                                                                : ofDisc ? "7"
                                                                         : "3"},
                                            {"text0", "Area " + std::to_string(n)}});
      database.Append(record);
    }
    database.Close();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_db: %s\n", error.what());
    return 1;
  }
  return 0;
}
