/*
 * Works out what a put-online or a put-offline would do by reading the records, and reports it
 * line by line through `say`. Both entry points parse the command line first, because CdNumber and
 * the drive prefix it sets are used by the passes and the file names after it. They then open the
 * file, collect areas in one or two passes, and check what the copy needs only when a record would
 * change. The accessors take no record number, so they are good only inside a pass, after
 * ReadArea. Each path leaves through EndRun or a failure.
 */
#include "app/dry_run.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/end_text.h"
#include "app/procedure_steps.h"
#include "app/termination.h"
#include "areadb/area_accessors.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "areadb/interpreter_check.h"
#include "platform/base/message_text.h"
#include "platform/services/host_services.h"
#include "platform/terminal/cp437.h"

namespace cdonline {

using namespace locations;

namespace {

// The areas a pass picked, in the order of their records.
struct Area {
  std::int16_t record;
  std::string name;  // as farea shows it
};

// GetText0 reads the record loaded last, so `record` must be the number the pass has just read;
// otherwise number and name would belong to different areas.
Area ThisArea(std::int16_t record) { return {record, VisibleText(GetText0())}; }

bool IsOnlineCdRomArea() { return GetCdRomFlag() == 1 && GetOfflineFlag() == 0; }

// Two areas give "heading: 2" and then one indented line for each; an empty list gives "heading:
// none" and no more lines.
void SayAreas(const FindingOutput& say, const std::string& heading,
              const std::vector<Area>& areas) {
  say(heading + ": " + (areas.empty() ? std::string("none") : std::to_string(areas.size())));
  for (const Area& area : areas) say("  record " + std::to_string(area.record) + ": " + area.name);
}

// Takes the run's file for reading; says where it is missing, which a run would create empty
// (then false: the passes have nothing to read).
bool OpenForTheDryRun(const FindingOutput& say, std::string_view program) {
  bool exists = OpenTheRunsFileToRead();
  std::string file = MessageText(ShownDataFile());
  if (!exists) {
    say(std::string(program) + " --dry-run: " + file +
        " does not exist: a run would create it empty; nothing is changed");
    return false;
  }
  say(std::string(program) + " --dry-run: " + file + ", " + std::to_string(AreaCount) +
      (AreaCount == 1 ? " record" : " records") + "; nothing is changed");
  return true;
}

// One pass over the records as a run makes it, `look` called for each; nothing where the file
// does not exist.
template <typename Look>
void DryPass(bool exists, ErrorLocation counterOverflow, Look look) {
  // With no file the lists stay empty, so the callers reach the same ends as for a file without
  // matching areas.
  if (!exists) return;
  OpenAreaFile();
  ForEachRecord(counterOverflow, [&look](std::int16_t n) {
    // Loads record n before `look` runs, since the accessors in `look` depend on it.
    ReadArea(n);
    look(n);
  });
  CloseAreaFile();
}

// The checks a run makes before the copy, then what the copy would be.
void CheckWhatTheBackupNeeds(const FindingOutput& say) {
  // The checks come before the line about the copy, so a run that fails one never announces a
  // copy. They must also stay ahead of the string built from FindComspec, which cannot be made
  // from a null pointer.
  RequireTrustedInterpreter();
  CheckInterpreterStart();
  RequireAreaFileWritable();
  say(MessageText(
      "a run would have COMSPEC=" + std::string(FindComspec(CurrentServices().environment)) +
      " copy " + ShownDataFile() + " to " + ShownBackupFile() +
      ", replacing what is there, and check the copy before it changes a record"));
}

}  // namespace

void DryRunCdOnline(std::string_view commandLine, const RunOptions& options,
                    const FindingOutput& say) {
  ParseCommandLine(commandLine);
  bool exists = OpenForTheDryRun(say, "cdonline");
  std::vector<Area> online;
  DryPass(exists, kOnlineCheckCounter, [&online](std::int16_t n) {
    if (IsOnlineCdRomArea()) online.push_back(ThisArea(n));
  });
  SayAreas(say, "online CD-ROM areas", online);
  // The question is only reported; the dry run goes on as if it were answered Y.
  if (!online.empty()) {
    say(std::string("a run asks \"Continue to put Offline CD # ") + std::to_string(CdNumber) +
        " online, anyway?\" and goes on only for Y" + (options.yes ? ", which --yes answers" : ""));
  }
  std::vector<Area> disc;
  DryPass(exists, kExistenceCheckCounter, [&disc](std::int16_t n) {
    // The number alone decides; neither the CD-ROM flag nor the offline flag is looked at.
    if (GetOfflineCdNumber() == CdNumber) disc.push_back(ThisArea(n));
  });
  SayAreas(say, "areas of disc " + std::to_string(CdNumber) + " a run would put online", disc);
  // EndRun does not come back, so the backup checks are skipped when there is nothing to put
  // online.
  if (disc.empty()) EndRun(RunOutcome::kDiscMissing);
  CheckWhatTheBackupNeeds(say);
  EndRun(RunOutcome::kDryRunWouldChange);
}

void DryRunCdOffline(std::string_view commandLine, const RunOptions& options,
                     const FindingOutput& say) {
  ParseCommandLine(commandLine);
  bool exists = OpenForTheDryRun(say, "cdoffline");
  std::vector<Area> online;
  bool numberInUse = false;
  DryPass(exists, kOfflineCheckCounter, [&online, &numberInUse](std::int16_t n) {
    if (IsOnlineCdRomArea()) online.push_back(ThisArea(n));
    // Tested for every record, not just the online CD-ROM areas: one record of any kind with this
    // number makes it count as in use.
    if (GetOfflineCdNumber() == CdNumber) numberInUse = true;
  });
  SayAreas(say, "online CD-ROM areas a run would put offline as disc " + std::to_string(CdNumber),
           online);
  if (online.empty()) EndRun(RunOutcome::kNoneOnline);
  // For disc 12 the question ends "# 12 ?" when the number is free and "# 12 anyway?" when it is
  // in use.
  std::string question = numberInUse ? "anyway?" : "?";
  say("a run asks \"Put them offline as Offline CD # " + std::to_string(CdNumber) + " " + question +
      "\" and goes on only for Y" +
      (numberInUse ? "; disc " + std::to_string(CdNumber) + " is in use, so --yes never answers it"
                   : std::string(options.yes ? ", which --yes answers" : "")));
  // Without --yes an operator could still answer Y, so that case goes on to the backup checks.
  if (numberInUse && options.yes) EndRun(RunOutcome::kOfflineNumberInUse);
  CheckWhatTheBackupNeeds(say);
  EndRun(RunOutcome::kDryRunWouldChange);
}

}  // namespace cdonline
