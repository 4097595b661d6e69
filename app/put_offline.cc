#include "app/put_offline.h"

#include <cstdint>

#include "app/command_line.h"
#include "app/console.h"
#include "app/procedure_steps.h"
#include "app/termination.h"
#include "areadb/area_accessors.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;

namespace {

bool IsOnlineCdRomArea() { return GetCdRomFlag() == 1 && GetOfflineFlag() == 0; }

struct OnlineAreas {
  std::int16_t count = 0;
  bool numberInUse = false;  // an area already carries CdNumber
};

// The one pass before the backup, which also takes the backup's digest so that the check of
// the backup has to read only the copy.
OnlineAreas FindOnlineAreas() {
  AnnounceLongStep(4, "Checking FAREA.DAT for online CD-ROM areas...");
  OpenTheRunsFile();
  OnlineAreas found;
  OpenAreaFile();
  StartBackupDigest();
  ForEachRecord(kOfflineCheckCounter, [&found](std::int16_t n) {
    ReadArea(n);
    AddRecordToBackupDigest();
    if (IsOnlineCdRomArea()) ++found.count;  // at most AreaCount, so it fits 16 bits
    if (GetOfflineCdNumber() == CdNumber) found.numberInUse = true;
  });
  CloseAreaFile();
  return found;
}

// Asked every time: the online areas may come from more than one disc, and all of them get
// this one number.
bool OperatorConfirms(const OnlineAreas& found, const RunOptions& options) {
  FlushKeyboard();  // keys typed before the question cannot answer it
  EndLines(2);
  PrintText("Online CD-ROM areas found:");
  PrintNumber(found.count);
  if (found.numberInUse) {
    EndLines(2);
    PrintText("Offline CD #");
    PrintNumber(CdNumber);
    PrintText("already exists in the files database...");
  }
  EndLines(2);
  PrintText("Put them offline as Offline CD #");
  PrintNumber(CdNumber);
  PrintText(found.numberInUse ? "anyway?" : "?");
  EndLine();
  // The number in use is a question for the operator alone: --yes never answers it.
  if (found.numberInUse && options.yes) EndRun(RunOutcome::kOfflineNumberInUse);
  return AnswerIsYes(RunOutcome::kOfflineNoAnswer, options.yes);
}

// Every online CD-ROM area offline under CdNumber.
void PutAreasOffline() {
  RewriteRecords(kOfflineUpdateCounter, IsOnlineCdRomArea, [] {
    SetOfflineFlag(1);
    SetOfflineCdNumber(CdNumber);
  });
}

}  // namespace

void PutCdOffline(std::string_view commandLine, const RunOptions& options) {
  ClearScreen();
  ParseCommandLine(commandLine);
  OnlineAreas found = FindOnlineAreas();
  if (found.count == 0) {
    ClearScreen();
    EndLines(4);
    PrintText("There is no online CD-ROM disc! Nothing to put offline.");
    EndLines(3);
    EndRun(RunOutcome::kNoneOnline);
  }
  if (!OperatorConfirms(found, options)) EndRun(RunOutcome::kOfflineDeclined);
  BackUpDatabase();
  PutAreasOffline();
  EndRun(RunOutcome::kPutOffline);
}

}  // namespace cdonline
