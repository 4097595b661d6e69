/*
 * Puts one disc's areas online in three passes over FAREA.DAT: a search for an online CD-ROM area,
 * a search for the disc's records, and the update. Both searches and the backup come before the
 * first record is changed, so a declined question or an absent disc ends the run with the records
 * as they were. CdNumber picks the records in the second and third pass.
 */
#include "app/put_online.h"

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

bool AnyCdRomAreaOnline() {
  AnnounceLongStep(4, "Checking FAREA.DAT to see if there is already an online CD...");
  OpenTheRunsFile();
  OpenAreaFile();
  bool found = false;
  // The callback cannot stop the pass, so found is only ever raised, never reset by a later
  // record.
  ForEachRecord(kOnlineCheckCounter, [&found](std::int16_t n) {
    ReadArea(n);
    if (GetCdRomFlag() == 1 && GetOfflineFlag() == 0) found = true;
  });
  CloseAreaFile();
  return found;
}

bool OperatorConfirms(const RunOptions& options) {
  FlushKeyboard();  // keys typed before the question cannot answer it
  EndLines(2);
  PrintText("There is already an online CD-ROM disc...");
  EndLines(2);
  PrintText("Continue to put Offline CD #");
  PrintNumber(CdNumber);
  PrintText("online, anyway?");
  EndLine();
  return AnswerIsYes(RunOutcome::kNoAnswer, options.yes);
}

bool DiscExists() {
  ClearScreen();
  AnnounceLongStep(4, [] {
    PrintText("Checking to see if Offline CD #");
    PrintNumber(CdNumber);
    PrintText("exists in the files database...");
  });
  bool found = false;
  OpenAreaFile();
  StartBackupDigest();  // so that the check of the backup has to read only the copy
  ForEachRecord(kExistenceCheckCounter, [&found](std::int16_t n) {
    ReadArea(n);
    // Every record read goes into the digest, matching or not, so a match must not cut this pass
    // short.
    AddRecordToBackupDigest();
    if (GetOfflineCdNumber() == CdNumber) found = true;
  });
  CloseAreaFile();
  return found;
}

// Every area of the disc online again, with no offline disc number.
void PutAreasOnline() {
  RewriteRecords(
      kUpdateCounter, [] { return GetOfflineCdNumber() == CdNumber; },
      [] {
        // Only this flag's bit changes: a first flag byte of 0x0A (CdRomFlag and OfflineFlag)
        // becomes 0x02.
        SetOfflineFlag(0);
        SetOfflineCdNumber(0);
      });
}

}  // namespace

void PutCdOnline(std::string_view commandLine, const RunOptions& options) {
  ClearScreen();
  ParseCommandLine(commandLine);
  // The question is asked only when the first pass found an online area.
  if (AnyCdRomAreaOnline() && !OperatorConfirms(options)) EndRun(RunOutcome::kDeclined);
  if (!DiscExists()) {
    ClearScreen();
    EndLines(4);
    PrintText("Offline CD #");
    PrintNumber(CdNumber);
    PrintText("doesn't exist! Aborting!");
    EndLines(3);
    EndRun(RunOutcome::kDiscMissing);
  }
  BackUpDatabase();
  PutAreasOnline();
  EndRun(RunOutcome::kPutOnline);
}

}  // namespace cdonline
