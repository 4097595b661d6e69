#include "app/backup_words.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areadb/area_file.h"
#include "areadb/area_session.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "platform/base/shell_word.h"
#include "platform/base/signals.h"
#include "platform/files/user_names.h"
#include "platform/host/host.h"

namespace cdonline {
namespace {

bool CopySucceeded(const ProgramEnd& interpreter) {
  return interpreter.signalNumber == 0 && interpreter.exitCode == 0;
}

std::string HowItEnded(const ProgramEnd& interpreter) {
  if (interpreter.signalNumber != 0) {
    return "the interpreter was ended by signal " + std::to_string(interpreter.signalNumber) +
           " (" + SignalName(interpreter.signalNumber) + ")";
  }
  return "the interpreter exited with status " + std::to_string(interpreter.exitCode);
}

// What it said last, where its output passed through the run; the line escapes it.
std::string WhatItSaid(const ProgramEnd& interpreter) {
  const std::vector<std::string>& lines = interpreter.lastLines;
  if (lines.empty()) return "it wrote no output";
  std::string said = lines.size() == 1 ? "its last line of output was " : "its last lines were ";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) said += i + 1 == lines.size() ? " and " : ", ";
    said += "\"" + lines[i] + "\"";
  }
  return said;
}

// At the check of the copy: what came of the interpreter, and of FAREA.006 where it is there.
std::string AtTheCheck(const RunEnded& end) {
  const AreaSession& session = CurrentSession();
  const ProgramEnd& interpreter = session.interpreterEnd;
  std::string words = "no record was changed; " + HowItEnded(interpreter);
  if (interpreter.outputSeen) words += "; " + WhatItSaid(interpreter);
  if (session.dataChangedSinceRead) {
    words +=
        "; FAREA.DAT was written since the run read it (its stamp changed): another program "
        "changed it during or after the copy";
  } else if (!interpreter.outputSeen) {
    words += "; its own message is above the report";
  }
  // 53 at 12 with no words of its own: there is no FAREA.006 (else it is FAREA.DAT itself).
  bool backupMissing = end.location == locations::kBackupUnreadable &&
                       end.errorNumber == ErrorNumber::kFileNotFound && end.detail.empty();
  if (backupMissing) return words;
  if (CopySucceeded(interpreter)) return words + "; FAREA.006 was replaced by this run's copy";
  return words + "; the interpreter's copy failed, so FAREA.006 may still be the one from before";
}

// "0444" for the permission bits.
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Why the run could only read FAREA.DAT, and the change that lets it write: on a file system
// mounted read-only the failure line says so itself.
struct ReadOnlyWords {
  std::string why;
  std::string fix;
};

ReadOnlyWords WhyReadOnly() {
  if (AreaFileOnReadOnlyMedium()) return {"FAREA.DAT is read-only for this run", {}};
  std::string path = CurrentHost().files.ShownHostPath(AreaFilePath());
  std::optional<FileOwnership> file = OwnershipOf(path);
  uid_t acting = ActingUser();
  if (!file) return {"FAREA.DAT is read-only for this run, acting as " + UserName(acting), {}};
  ReadOnlyWords words;
  words.why = "FAREA.DAT is read-only for this run: mode " + ModeText(file->mode) + ", owner " +
              UserName(file->owner) + ", the run acting as " + UserName(acting);
  // Root writes any file with a write bit (a file without one is read-only, as DOS's
  // attribute); another user only a file of its own with the owner's write bit.
  std::string quoted = ShellWord(path);
  std::string chmod = "chmod u+w " + quoted;
  if (acting == 0 || file->owner == acting) {
    words.fix = chmod;
  } else {
    words.fix = "chown " + ShellWord(ChownName(acting)) + " " + quoted;
    if ((file->mode & S_IWUSR) == 0) words.fix += " && " + chmod;
  }
  words.fix = "to let the run write it: " + words.fix;
  return words;
}

// After the check: what FAREA.006 holds.
std::string AfterTheCheck(const RunEnded& end) {
  bool readOnly = end.location == locations::kWriteReadOnly;
  std::string before =
      readOnly ? "the unchanged FAREA.DAT" : "FAREA.DAT as it was before the update";
  std::string backup =
      CopySucceeded(CurrentSession().interpreterEnd)
          ? "FAREA.006 was replaced by this run's copy of " + before
          : "FAREA.006 is the one from before this run (the interpreter's copy failed), the same "
            "as " +
                before;
  if (!readOnly) return backup;
  ReadOnlyWords why = WhyReadOnly();
  std::string words = why.why + "; no record was changed; " + backup;
  return why.fix.empty() ? words : words + "; " + why.fix;
}

}  // namespace

std::string BackupWords(const RunEnded& end) {
  if (!end.IsFailure()) return {};
  if (end.location == locations::kBackupUnreadable || end.location == locations::kBackupDiffers) {
    return AtTheCheck(end);
  }
  if (CurrentSession().backupChecked) return AfterTheCheck(end);
  return {};
}

}  // namespace cdonline
