// A whole run of the utility in memory: screen cells, scripted keys, files with faults on
// demand and an interpreter stand-in, plus helpers that build area records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/put_online.h"
#include "app/run_scope.h"
#include "areadb/area_record.h"
#include "platform/base/run_end.h"
#include "tests/support/test_host.h"

namespace cdonline::testing {

inline constexpr const char* kDataFile = "C:\\MWORK\\FAREA.DAT";
inline constexpr const char* kBackupFile = "C:\\MWORK\\FAREA.006";

// The interpreter stand-in copies FAREA.DAT to FAREA.006 in memory, as a working one would;
// a test of a failed copy sets `runner.onRun` to something else. The run's host is in force
// for the harness's lifetime: one harness at a time.
struct Harness : TestHost {
  explicit Harness(ScreenSize size = {});
  // Runs `procedure` (PutCdOnline, PutCdOffline) with this command line to its end; returns how
  // it ended and stores the exit status that main would give.
  RunEnded Run(const std::string& commandLine,
               void (*procedure)(std::string_view commandLine) = PutCdOnline);
  // C:\MWORK exists; FAREA.DAT holds `bytes`.
  void AddDatabase(const std::vector<std::uint8_t>& bytes, bool readOnly = false);
  std::vector<std::string> Rows() const { return display.Rows(); }

  // Ends as main's does, after the run's end is shown; a test may end it sooner (reset) to see
  // what the end of the run leaves.
  std::optional<RunScope> runScope{std::in_place, host};
  int exitStatus = -1;
};

// Blank records (every field empty) of each kind of area, with a name and an offline disc
// number.
AreaRecord OfflineCdArea(std::int16_t disc, const std::string& name = "");
AreaRecord OnlineCdArea(const std::string& name = "");
AreaRecord LocalArea(std::int16_t disc, const std::string& name = "");
std::vector<std::uint8_t> Database(const std::vector<AreaRecord>& records);
AreaRecord RecordOf(const std::vector<std::uint8_t>& database, size_t recordNumber);

// The record as putting its disc online leaves it: OfflineFlag clear, OfflineCdNumber 0.
AreaRecord PutOnline(AreaRecord record);

// The database as a successful run for disc 7 leaves it.
std::vector<std::uint8_t> DiscSevenOnline(std::vector<std::uint8_t> bytes);

// Five areas: disc 7 at records 1 and 5, disc 3 at 3, an online CD-ROM area at 2 (so the
// question comes) and a local area at 4.
std::vector<std::uint8_t> DiscsWithOneOnline();
// Three offline CD-ROM areas: disc 7 at records 1 and 3, disc 3 at 2.
std::vector<std::uint8_t> DiscsAllOffline();

}  // namespace cdonline::testing
