#include "app/end_text.h"

#include <bit>
#include <string>
#include <string_view>

#include "app/backup_words.h"
#include "app/command_line.h"
#include "app/procedure_steps.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "areadb/failure_locations.h"
#include "platform/base/message_text.h"
#include "platform/base/shell_word.h"
#include "platform/files/dos_path.h"
#include "platform/files/environment.h"
#include "platform/files/host_errors.h"
#include "platform/files/settings_file.h"
#include "platform/host/host.h"
#include "platform/process/process.h"

namespace cdonline {
namespace {

// `base` and the DOS path `tail` as one host path, with / between the components: for files
// that have no host path of their own.
std::string JoinHost(std::string base, std::string_view tail) {
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string joined = base.empty() || base == "/" ? "/" : base + "/";
  for (char c : tail) joined += c == '\\' ? '/' : c;
  return joined;
}

// A path under DrivePrefix as the operator can find it: a host path as the lookup resolves it;
// for a drive letter, the DOS path and, where the drive is mapped, the host path it leads to.
std::string Shown(std::string_view tail) {
  std::string dos = DrivePrefix + "\\" + std::string(tail);
  std::string host = CurrentHost().files.ShownHostPath(dos);
  if (DriveLetterOf(DrivePrefix) == 0) return host.empty() ? JoinHost(DrivePrefix, tail) : host;
  return host.empty() ? dos : dos + " (" + host + ")";
}

std::string Backup() { return Shown("MWORK\\FAREA.006"); }
std::string DataFile() { return Shown("MWORK\\FAREA.DAT"); }
std::string WorkDirectory() { return Shown("MWORK"); }

// COMSPEC as the run took it (leading blanks skipped), or empty.
std::string Comspec() {
  const char* value = FindComspec(CurrentHost().environment);
  return value == nullptr ? std::string() : std::string(value);
}

// The installed interpreter's path where that file is there, else empty: a hint never names
// a file that this host does not have.
std::string InstalledInterpreter() {
  DosFileSystem& files = CurrentHost().files;
  OpenResult opened = files.Open(CDONLINE_DOSCMD_PATH, FileAccess::kReadOnly);
  if (!opened.status.Ok()) return {};
  files.Close(opened.handle);
  return CDONLINE_DOSCMD_PATH;
}

// A name with no directory and no drive in it, as a shell would look for in PATH.
bool IsBareName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
         DriveLetterOf(name) == 0;
}

// What to do where the environment has no COMSPEC.
std::string ComspecAdvice() {
  std::string installed = InstalledInterpreter();
  if (installed.empty()) return "; set it to the path of doscmd, the command interpreter";
  return "; set it, for example COMSPEC=" + installed;
}

// What the run was doing at `location`: its words with the files named as the run named them.
std::string Doing(ErrorLocation location) {
  std::string_view words = locations::WordsAt(location);
  if (words.empty()) return "location " + std::to_string(location);
  std::string doing;
  while (!words.empty()) {
    size_t open = words.find('{');
    size_t close = words.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
      doing += words;
      break;
    }
    doing += words.substr(0, open);
    std::string_view name = words.substr(open + 1, close - open - 1);
    if (name == "data") doing += DataFile();
    if (name == "backup") doing += Backup();
    if (name == "directory") doing += WorkDirectory();
    if (name == "comspec") doing += "COMSPEC=" + Comspec();
    words.remove_prefix(close + 1);
  }
  if (location == locations::kNoComspec) doing += ComspecAdvice();
  return doing;
}

// The host's own words for the failure, and the host path they concern: "/srv/bbs/MWORK:
// ENOENT, No such file or directory". Empty where the host gave no errno.
std::string HostWords(const RunEnded& end) { return HostFailureWords(end.hostError, end.hostPath); }

// "drive C: stands for /srv/bbs (DOS_DRIVE_C)", or that the variable is missing.
std::string DriveMapping(char letter) {
  std::string variable = DriveVariable(letter);
  const char* root = LookUpEntry(CurrentHost().environment, variable);
  std::string drive = std::string("drive ") + letter + ":";
  if (root == nullptr) {
    return drive + " has no " + variable + " variable" +
           MissingVariableNote(CurrentHost().environment, variable);
  }
  if (root[0] == '\0') return drive + " has an empty " + variable + " variable";
  return drive + " stands for " + root + " (" + variable + ")";
}

// What was wrong with the interpreter, by the number its start failed with.
std::string InterpreterHint(ErrorNumber number) {
  using enum ErrorNumber;
  std::string comspec = Comspec();
  if (comspec.empty()) return "COMSPEC is empty" + ComspecAdvice();
  char letter = DriveLetterOf(comspec);
  if (number == kDeviceUnavailable && letter != 0) return DriveMapping(letter);
  std::string hint;
  if (number == kFileNotFound) {
    hint = "there is no such file";
  } else if (number == kPathNotFound) {
    hint = "a directory in that path does not exist";
  } else if (number == kPathFileAccessError) {
    hint = "it cannot be run: no execute permission, or a directory";
  } else if (number == kInternalError) {
    hint = "it is not a program this system can run";
  } else if (number == kBadFileName) {
    hint = "the name holds a character a DOS name cannot";
  } else {
    return {};
  }
  if (letter != 0) hint += "; " + DriveMapping(letter);
  if (IsBareName(comspec)) {
    hint +=
        "; COMSPEC names the interpreter by its path: a bare name is taken from the working "
        "directory, not looked up in PATH";
  }
  std::string installed = InstalledInterpreter();
  if (!installed.empty()) hint += "; the installed interpreter is " + installed;
  return hint;
}

// The other way to run a job that root refused: as MWORK's owner, whose own run checks nothing,
// with the environment kept (sudo -u would drop DOS_DRIVE_X).
std::string RunAsOwnerHint(std::string_view program) {
  const std::string& owner = RefusedAreaDirectoryOwner();
  if (owner.empty()) return {};
  return "or run the job as its owner, with the environment kept: " +
         ShellCommand(
             {"runuser", "-u", owner, "--", program, DrivePrefix, std::to_string(CdNumber)});
}

// What to look at, where the number and place say more than the words.
std::string Hint(std::string_view program, ErrorNumber number, ErrorLocation location) {
  using enum ErrorNumber;
  if (location == locations::kInterpreterFailed) return InterpreterHint(number);
  if (location == locations::kDirectoryUnsafe) return RunAsOwnerHint(program);
  if (location == locations::kNoComspec) return {};
  char letter = DriveLetterOf(DrivePrefix);
  bool atTheLock = location == locations::kLockFailed;
  bool opening = location == locations::kOpenFailed || location == locations::kCreateFailed;
  if (number == kDeviceUnavailable && letter != 0) return DriveMapping(letter);
  if (number == kPathNotFound && opening) {
    std::string hint = "there is no directory " + WorkDirectory();
    if (letter != 0) hint += "; " + DriveMapping(letter);
    return hint;
  }
  if (number == kPermissionDenied && atTheLock) return {};  // the detail says who holds it
  if (number == kTooManyFiles && atTheLock) {
    return "too many files are open: the lock needs a descriptor of its own, past the limit of "
           "this process (ulimit -n) or of the system";
  }
  if (atTheLock) {
    return "the file system cannot lock it; a network share must support byte-range locks "
           "(NFS with lockd or version 4, SMB with POSIX locks)";
  }
  if (number == kPathFileAccessError && opening) {
    return "permissions, or two names that differ in letter case alone";
  }
  // The backup's words say what came of the copy (BackupWords).
  if (location == locations::kBackupUnreadable || location == locations::kBackupDiffers) return {};
  if (number == kDiskFull) {
    return "the disk is full, a quota is used up, or the file would pass the file-size limit "
           "(ulimit -f); records written before stay written";
  }
  return {};
}

// For a drive prefix that begins with "-": it was no option, and where options go.
std::string PrefixLikeAnOption(std::string_view program) {
  if (DrivePrefix.empty() || DrivePrefix[0] != '-') return {};
  return "; \"" + DrivePrefix +
         "\" was taken as the drive prefix: options go in front of it or after the number, "
         "and a drive prefix that begins with - is given after -- (" +
         std::string(program) + " -- " + DrivePrefix + " N)";
}

// The sentence for an end that changed nothing.
std::string NothingChanged(std::string_view program, const RunEnded& end) {
  switch (end.outcome) {
    case RunOutcome::kDeclined:
      return "a CD-ROM area is already online in " + DataFile() +
             " and the answer was not Y; nothing changed";
    case RunOutcome::kNoAnswer:
      return "a CD-ROM area is already online in " + DataFile() +
             " and the input ended before an answer; nothing changed";
    case RunOutcome::kDiscMissing:
      return "disc " + std::to_string(CdNumber) + " is not in " + DataFile() + "; nothing changed";
    case RunOutcome::kNoCommandLine:
      return "missing command line arguments: a drive prefix and a disc number";
    case RunOutcome::kInvalidNumber:
      if (end.detail.empty()) {
        return "no offline CD number after the drive prefix: give 1 to 9999" +
               PrefixLikeAnOption(program);
      }
      return "invalid offline CD number \"" + end.detail + "\": it must be 1 to 9999" +
             PrefixLikeAnOption(program);
    case RunOutcome::kNoneOnline:
      return "no CD-ROM area is online in " + DataFile() + "; nothing changed";
    case RunOutcome::kOfflineDeclined:
      return "the answer to putting the online CD-ROM areas offline as disc " +
             std::to_string(CdNumber) + " was not Y; nothing changed";
    case RunOutcome::kOfflineNoAnswer:
      return "the input ended before an answer to putting the online CD-ROM areas offline as "
             "disc " +
             std::to_string(CdNumber) + "; nothing changed";
    case RunOutcome::kOfflineNumberInUse:
      return "disc " + std::to_string(CdNumber) + " is already in " + DataFile() +
             ", and --yes does not answer whether to put more areas offline under a number in "
             "use: choose another number, or answer the question without --yes; nothing changed";
    case RunOutcome::kOptionRefused:
      return "unknown option \"" + end.detail + "\"";
    case RunOutcome::kPutOnline:
    case RunOutcome::kPutOffline:
    case RunOutcome::kDryRunWouldChange:
      break;
  }
  return {};
}

// The line for signals that asked the run to end during the update and were held to its end;
// empty where none came.
std::string HeldSignalsLine(std::string_view program, const RunEnded& end) {
  if (SignalsHeldInUpdate == 0) return {};
  std::string line = std::string(program) + ": " + SignalNames(SignalsHeldInUpdate) +
                     " came during the update and " +
                     (std::popcount(SignalsHeldInUpdate) == 1 ? "was" : "were") +
                     " held until its end: ";
  if (end.IsFailure()) {
    line += "the update ended with the failure above";
  } else if (end.outcome == RunOutcome::kPutOffline) {
    line += "the online CD-ROM areas are wholly offline as disc " + std::to_string(CdNumber) +
            " in " + DataFile() + ", flushed, and the run ended as a put-offline";
  } else {
    line += "disc " + std::to_string(CdNumber) + " is wholly online in " + DataFile() +
            ", flushed, and the run ended as a put-online";
  }
  return MessageText(line) + "\n";
}

// The drive prefix as a word to type after a program's name: quoted for the shell, and one
// that begins with '-' given as ./-x, so that no program takes it for an option.
std::string PrefixWord() {
  if (DrivePrefix.starts_with('-')) return ShellWord("./" + DrivePrefix);
  return ShellWord(DrivePrefix);
}

// After a question declined where a CD-ROM area is online: how to see those areas, and how to
// put them offline before the disc is put online.
std::string OnlineAreasHint(std::string_view program) {
  std::string prefix = PrefixWord();
  return MessageText(std::string(program) + ": to see them: farea " + prefix +
                     "; to put them offline first, as disc N: cdoffline " + prefix + " N") +
         "\n";
}

// The ends that changed nothing and came past the command line, to the database.
bool ReachedTheDatabase(RunOutcome outcome) {
  return outcome != RunOutcome::kNoCommandLine && outcome != RunOutcome::kInvalidNumber &&
         outcome != RunOutcome::kOptionRefused;
}

// The same for the log line, after the line's own text.
std::string HeldSignalsNote() {
  if (SignalsHeldInUpdate == 0) return {};
  return "; " + SignalNames(SignalsHeldInUpdate) + " held until the update's end";
}

}  // namespace

std::string ShownDataFile() { return DataFile(); }
std::string ShownBackupFile() { return Backup(); }

std::string UsageLine(std::string_view program) {
  return "Usage: " + std::string(program) + " [OPTION]... DRIVEPREFIX CDNUMBER";
}

std::string FailureExplanation(std::string_view program, const RunEnded& end) {
  std::string line = std::string(program) + ": error " + std::to_string(NumberOf(end.errorNumber)) +
                     " (" + Describe(end.errorNumber) + ")";
  if (end.location != 0) line += " at " + std::to_string(end.location) + ": " + Doing(end.location);
  if (!end.detail.empty()) line += "; " + end.detail;
  std::string host = HostWords(end);
  if (!host.empty()) line += "; " + host;
  std::string hint = Hint(program, end.errorNumber, end.location);
  if (!hint.empty()) line += "; " + hint;
  std::string backup = BackupWords(end);
  if (!backup.empty()) line += "; " + backup;
  if (AreaFileOnReadOnlyMedium()) {
    line += "; the file system of " + WorkDirectory() +
            " is read-only (mounted so, or a "
            "write-protected medium), so nothing there can be changed";
  }
  // The paths hold the drive prefix as the command line gave it, and outside text.
  return MessageText(line);
}

std::string StandardErrorLines(std::string_view program, const RunEnded& end) {
  if (end.IsFailure()) {
    return FailureExplanation(program, end) + "\n" + HeldSignalsLine(program, end);
  }
  std::string sentence = NothingChanged(program, end);
  if (sentence.empty()) return HeldSignalsLine(program, end);
  std::string text = MessageText(std::string(program) + ": " + sentence) + "\n";
  if (ExitStatusOf(end) == 2) text += UsageLine(program) + "\n";
  if (end.outcome == RunOutcome::kDeclined || end.outcome == RunOutcome::kNoAnswer) {
    text += OnlineAreasHint(program);
  }
  return text;
}

std::string DoneLine(std::string_view program, const RunEnded& end, std::int32_t recordsChanged) {
  std::string done;
  if (end.IsFailure()) return {};
  if (end.outcome == RunOutcome::kPutOnline) {
    done = "disc " + std::to_string(CdNumber) + " is online in ";
  } else if (end.outcome == RunOutcome::kPutOffline) {
    done = "the online CD-ROM areas are offline as disc " + std::to_string(CdNumber) + " in ";
  } else {
    return {};
  }
  done += DataFile() + ": " + std::to_string(recordsChanged) +
          (recordsChanged == 1 ? " area" : " areas") +
          " changed; FAREA.006 beside it holds the database as it was before";
  return MessageText(std::string(program) + ": " + done) + "\n";
}

std::string LogLine(std::string_view program, const RunEnded& end, std::int32_t recordsChanged,
                    std::string_view users) {
  std::string line;
  if (end.IsFailure()) {
    // The log names the program already.
    line = FailureExplanation(program, end).substr(program.size() + 2);
    if (recordsChanged > 0 && end.location == locations::kDataFileReplacedInUpdate) {
      line += "; records changed in the replaced file: " + std::to_string(recordsChanged);
    } else if (recordsChanged > 0) {
      line += "; records changed before it: " + std::to_string(recordsChanged);
    }
  } else if (end.outcome == RunOutcome::kPutOnline) {
    line =
        MessageText("put disc " + std::to_string(CdNumber) + " online in " + DataFile() + ": " +
                    std::to_string(recordsChanged) + " records changed; the backup is " + Backup());
  } else if (end.outcome == RunOutcome::kPutOffline) {
    line = MessageText("put the online CD-ROM areas offline as disc " + std::to_string(CdNumber) +
                       " in " + DataFile() + ": " + std::to_string(recordsChanged) +
                       " records changed; the backup is " + Backup());
  } else if (ReachedTheDatabase(end.outcome)) {
    line = MessageText(NothingChanged(program, end));
  } else {
    return {};
  }
  // The user names and SUDO_USER are outside text too.
  return line + HeldSignalsNote() + "; " + MessageText(users);
}

}  // namespace cdonline
