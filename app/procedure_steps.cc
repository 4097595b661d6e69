/*
 * Keeps the run's counters and carries out the steps both procedures share. OpenTheRunsFile has to
 * come first, because it sets the AreaCount that bounds every ForEachRecord pass. BackUpDatabase
 * belongs after a digest pass and before the first WriteArea.
 */
#include "app/procedure_steps.h"

#include <string>

#include "app/console.h"
#include "areadb/area_file.h"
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

void OpenTheRunsFile() {
  WorkAsAreaDirectoryOwner();
  OpenAndReadArea(1);  // fixes the run's file and takes the run lock, both to the end
  std::int32_t count = CountAreas();
  if (count > kLastRecordNumber)
    RaiseFailure(ErrorNumber::kOverflow, locations::kAreaCountOverflow);
  // The check above keeps this cast exact: 32767 fits, and 32768 has already failed.
  AreaCount = static_cast<std::int16_t>(count);
  CloseAreaFile();
}

bool AnswerIsYes(RunOutcome noAnswer) {
  WaitForKey();
  std::string key = ReadKey();
  if (key.empty()) EndRun(noAnswer);
  // A key other than y or Y counts as a refusal.
  return UpperCase(key) == "Y";
}

void BackUpDatabase() {
  EndLines(2);
  PrintText("Backing up FAREA.DAT to FAREA.006...");
  EndLines(2);
  PrintText("Please wait...");
  EndLine();
  ShowPendingOutput();
  RequireTrustedInterpreter();
  BackupAreaFile();
  ClearScreen();
}

}  // namespace cdonline
