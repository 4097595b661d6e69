#include "tests/support/run_harness.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/put_online.h"
#include "app/termination.h"
#include "areadb/area_accessors.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "platform/environment.h"

namespace cdonline::testing {

Harness::Harness(ScreenSize size) : TestHost(size) {
  StartConsole();
  ResetAreaFiles();
  ResetBackupDigest();
  CdNumber = 0;
  AreaCount = 0;
  AreaBuffer.fill(0xA5);
  runner.onRun = [this] { files.AddFile(kBackupFile, files.Bytes(kDataFile)); };
}

Harness::~Harness() {
  ResetAreaFiles();
  ResetBackupDigest();
}

RunEnded Harness::Run(const std::string& commandLine) {
  try {
    PutCdOnline(commandLine);
  } catch (const RunEnded& end) {
    exitStatus = FinishRun(end);
    return end;
  }
}

void Harness::AddDatabase(const std::vector<std::uint8_t>& bytes, bool readOnly) {
  files.AddDirectory("C:\\MWORK");
  files.AddFile(kDataFile, bytes, readOnly);
}

namespace {

AreaRecord Area(bool cdRom, bool offline, std::int16_t disc, const std::string& name) {
  AreaRecord made{};
  BlankRecord(made);
  SetCdRomFlag(made, cdRom ? 1 : 0);
  SetOfflineFlag(made, offline ? 1 : 0);
  SetOfflineCdNumber(made, disc);
  std::string text = name;
  SetText0(made, text);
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
  record[kFlagBits.offset] &= static_cast<std::uint8_t>(~0x08U);
  record[kOfflineCdNumber.offset] = 0;
  record[kOfflineCdNumber.offset + 1] = 0;
  return record;
}

std::vector<std::uint8_t> DiscSevenOnline(std::vector<std::uint8_t> bytes) {
  for (size_t n = 1; n * kAreaRecordLength <= bytes.size(); ++n) {
    AreaRecord record = RecordOf(bytes, n);
    if (GetOfflineCdNumber(record) == 7) {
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
