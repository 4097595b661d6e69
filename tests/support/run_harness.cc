#include "tests/support/run_harness.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "app/procedure_steps.h"
#include "app/put_online.h"
#include "app/termination.h"
#include "areadb/area_file.h"

namespace cdonline::testing {

Harness::Harness(ScreenSize size) : TestHost(size, nullptr, HostInstall::kByTheRun) {
  AreaBuffer.fill(0xA5);
  runner.onRun = [this] { files.AddFile(kBackupFile, files.Bytes(kDataFile)); };
}

RunEnded Harness::Run(const std::string& commandLine,
                      void (*procedure)(std::string_view commandLine)) {
  try {
    procedure(commandLine);
  } catch (const RunEnded& end) {
    exitStatus = ReportRunEnd(end);
    return end;
  }
  std::abort();  // not reached: every path of a procedure ends in a RunEnded
}

void Harness::AddDatabase(const std::vector<std::uint8_t>& bytes, bool readOnly) {
  files.AddDirectory("C:\\MWORK");
  files.AddFile(kDataFile, bytes, readOnly);
}

namespace {

// Written byte by byte from the record format, not through the setters that tests check:
// the empty record (a NUL and blanks in every text field and the reserved bytes, numbers and
// flags zero), then the name in Text0 (bytes 0..40), the flags in byte 1262 and the disc in
// bytes 1272 and 1273, low byte first.
AreaRecord Area(bool cdRom, bool offline, std::int16_t disc, const std::string& name) {
  AreaRecord made;
  made.fill(' ');
  for (size_t textStart : std::initializer_list<size_t>{
           0, 41, 122, 203, 284, 365, 446, 527, 608, 689, 770, 851, 932, 1013, 1094, 1175, 1274}) {
    made[textStart] = 0;
  }
  std::fill(made.begin() + 1256, made.begin() + 1274, 0);
  size_t length = std::min<size_t>(name.size(), 40);
  std::copy_n(name.begin(), length, made.begin());
  made[length] = 0;
  made[1262] = static_cast<std::uint8_t>((cdRom ? 0x02 : 0) | (offline ? 0x08 : 0));
  auto bits = static_cast<std::uint16_t>(disc);
  made[1272] = static_cast<std::uint8_t>(bits & 0xFF);
  made[1273] = static_cast<std::uint8_t>(bits >> 8);
  return made;
}

}  // namespace

AreaRecord OfflineCdArea(std::int16_t disc, const std::string& name) {
  return Area(true, true, disc, name);
}

AreaRecord OnlineCdArea(const std::string& name) { return Area(true, false, 0, name); }

AreaRecord LocalArea(std::int16_t disc, const std::string& name) {
  return Area(false, false, disc, name);
}

std::vector<std::uint8_t> Database(const std::vector<AreaRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const AreaRecord& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

AreaRecord RecordOf(const std::vector<std::uint8_t>& database, size_t recordNumber) {
  AreaRecord record{};
  std::copy_n(database.begin() + static_cast<ptrdiff_t>((recordNumber - 1) * kAreaRecordLength),
              kAreaRecordLength, record.begin());
  return record;
}

AreaRecord PutOnline(AreaRecord record) {
  record[1262] &= static_cast<std::uint8_t>(~0x08U);  // OfflineFlag
  record[1272] = 0;                                   // OfflineCdNumber
  record[1273] = 0;
  return record;
}

std::vector<std::uint8_t> DiscSevenOnline(std::vector<std::uint8_t> bytes) {
  for (size_t n = 1; n * kAreaRecordLength <= bytes.size(); ++n) {
    AreaRecord record = RecordOf(bytes, n);
    if (record[1272] == 7 && record[1273] == 0) {  // OfflineCdNumber 7
      record = PutOnline(record);
      std::copy(record.begin(), record.end(),
                bytes.begin() + static_cast<ptrdiff_t>((n - 1) * kAreaRecordLength));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> DiscsWithOneOnline() {
  return Database({OfflineCdArea(7, "seven a"), OnlineCdArea("online"), OfflineCdArea(3, "three"),
                   LocalArea(0, "local"), OfflineCdArea(7, "seven b")});
}

std::vector<std::uint8_t> DiscsAllOffline() {
  return Database(
      {OfflineCdArea(7, "seven a"), OfflineCdArea(3, "three"), OfflineCdArea(7, "seven b")});
}

}  // namespace cdonline::testing
