// The steps that cdonline's and cdoffline's procedures share: the run's state, the passes over
// the records, the one-key answer and the backup.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/termination.h"
#include "platform/base/run_end.h"
#include "platform/base/signals.h"

namespace cdonline {

// The number of whole records of FAREA.DAT, taken once in the first pass.
extern std::int16_t AreaCount;

// The records the update has written so far in this run, for the run's log line.
extern std::int32_t RecordsChanged;

// The signals that asked the run to end while the update ran: held until it had written its
// last record and flushed FAREA.DAT, then taken; the run went on to its end.
extern SignalBits SignalsHeldInUpdate;

inline constexpr std::int16_t kLastRecordNumber = 32767;

// `count` line ends.
void EndLines(int count);

// Runs `body` for record numbers 1..AreaCount. The 16-bit record counter cannot step past
// 32767, so a pass that handles record 32767 fails after it, at `counterOverflow`.
template <typename Body>
void ForEachRecord(ErrorLocation counterOverflow, Body body) {
  if (AreaCount < 1) return;
  for (std::int16_t n = 1;; ++n) {
    body(n);
    if (n == kLastRecordNumber) RaiseFailure(ErrorNumber::kOverflow, counterOverflow);
    if (n == AreaCount) return;
  }
}

// A long step's announcement, shown at once so that it stays on the screen while the step
// runs: `lineEndsBefore` line ends, the title (what `printTitle` prints), a blank line and
// "Please wait...".
void AnnounceLongStep(int lineEndsBefore, const std::function<void()>& printTitle);
void AnnounceLongStep(int lineEndsBefore, std::string_view title);

// The update pass over FAREA.DAT: every record read under its progress line, and each that
// `isToChange` picks changed by `change`, written back and counted in RecordsChanged. A request
// to end (SIGTERM, SIGHUP, ...) waits until the last record is written and the file flushed, so
// that the update is never left half done; a failure still ends the run at once.
void RewriteRecords(ErrorLocation counterOverflow, const std::function<bool()>& isToChange,
                    const std::function<void()>& change);

// The start of the first pass: works as MWORK's owner where root runs the job, fixes the run's
// file and takes the run lock (both to the end of the run), and sets AreaCount. Leaves the file
// closed.
void OpenTheRunsFile();

// The same for a run that only reads (a dry run): FAREA.DAT opened for reading alone, under a
// shared run lock, and never created. False, with AreaCount 0, where it does not exist.
bool OpenTheRunsFileToRead();

// Waits for one key after a question whose text ends with the line end: true for Y in either
// case; ends the run with `noAnswer` where the input ended first. The caller discards the keys
// typed ahead before it shows the question. With `yes` (the --yes option) true at once, no key
// read.
bool AnswerIsYes(RunOutcome noAnswer, bool yes);

// The backup step: its announcement, the interpreter checked and run, FAREA.006 checked against
// the digest taken in an earlier pass; then a clear screen.
void BackUpDatabase();

}  // namespace cdonline
