/*
 * Takes a run from counting the records, through the operator's answer and the backup, to the
 * update. Counting must come first, because AreaCount bounds the later passes. RecordsChanged and
 * SignalsHeldInUpdate carry the update's result to the end of the run.
 */
#include "app/procedure_steps.h"

#include <string>

#include "app/console.h"
#include "areadb/area_file.h"
#include "areadb/area_session.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "areadb/interpreter_check.h"

namespace cdonline {

std::int16_t AreaCount = 0;
std::int32_t RecordsChanged = 0;
SignalBits SignalsHeldInUpdate = 0;

void EndLines(int count) {
  for (int i = 0; i < count; ++i) EndLine();
}

namespace {

void CountTheRunsRecords() {
  OpenAndReadArea(1);  // fixes the run's file and takes the run lock, both to the end
  std::int32_t count = CountAreas();
  // Checked while the count is still 32 bits wide: 32767 passes, 32768 fails here instead of being
  // narrowed to a wrong AreaCount.
  if (count > kLastRecordNumber)
    RaiseFailure(ErrorNumber::kOverflow, locations::kAreaCountOverflow);
  AreaCount = static_cast<std::int16_t>(count);
  CloseAreaFile();
}

}  // namespace

void OpenTheRunsFile() {
  WorkAsAreaDirectoryOwner();
  CountTheRunsRecords();
}

bool OpenTheRunsFileToRead() {
  // Must precede CountTheRunsRecords, which opens the file.
  CurrentSession().readsOnly = true;
  WorkAsAreaDirectoryOwner();
  AreaCount = 0;
  if (!AreaFileExists()) return false;
  CountTheRunsRecords();
  return true;
}

void AnnounceLongStep(int lineEndsBefore, const std::function<void()>& printTitle) {
  EndLines(lineEndsBefore);
  printTitle();
  EndLines(2);
  PrintText("Please wait...");
  EndLine();
  ShowPendingOutput();
}

void AnnounceLongStep(int lineEndsBefore, std::string_view title) {
  AnnounceLongStep(lineEndsBefore, [title] { PrintText(title); });
}

void RewriteRecords(ErrorLocation counterOverflow, const std::function<bool()>& isToChange,
                    const std::function<void()>& change) {
  // Declared before the open, so it is destroyed after CloseAreaFile has returned.
  EndingSignalsHeld held(SignalsHeldInUpdate);
  OpenAreaFile();
  // With 32767 areas the last record is still handled before the counter overflow ends the run,
  // ahead of CloseAreaFile.
  ForEachRecord(counterOverflow, [&](std::int16_t n) {
    PrintText("Processing File Area #");
    PrintNumber(n);
    EndLine();
    ReadArea(n);
    if (isToChange()) {
      change();
      WriteArea(n);
      ++RecordsChanged;
    }
  });
  CloseAreaFile();
}

bool AnswerIsYes(RunOutcome noAnswer, bool yes) {
  if (yes) return true;
  WaitForKey();
  std::string key = ReadKey();
  // An empty key means the input ended; a key other than Y returns false instead.
  if (key.empty()) EndRun(noAnswer);
  return UpperCase(key) == "Y";
}

void BackUpDatabase() {
  AnnounceLongStep(2, "Backing up FAREA.DAT to FAREA.006...");
  RequireTrustedInterpreter();
  BackupAreaFile();
  ClearScreen();
}

}  // namespace cdonline
