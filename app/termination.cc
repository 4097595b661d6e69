#include "app/termination.h"

#include "app/console.h"
#include "areadb/area_file.h"

namespace cdonline {

void EndRun() { RaiseNormalEnd(); }

void ReportFailure(int errorNumber, ErrorLocation location) {
  ConsoleDisplay().RestoreCursorShape();
  FollowProgramOutput();
  EndLine();
  PutText("Error" + NumberText(errorNumber));
  if (location != 0) PutText(" at pgm-ctr:" + NumberText(location));
}

int FinishRun(const RunEnded& end) {
  if (end.IsFailure()) ReportFailure(end.errorNumber, end.location);
  CloseEveryAreaFile();
  ConsoleDisplay().RestoreCursorShape();
  ConsoleDisplay().Finish();
  return end.errorNumber;
}

}  // namespace cdonline
