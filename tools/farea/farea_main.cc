// farea DRIVEPREFIX [--disc N] [--json] | --discs | --changes [--json]: shows the records of
// DRIVEPREFIX\MWORK\FAREA.DAT, its disc numbers, or what changed since FAREA.006 was made.
// It only reads: it never creates, locks or writes a file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "areadb/area_file.h"
#include "areadb/area_file_reader.h"
#include "areadb/area_record.h"
#include "areadb/error_tables.h"
#include "platform/base/own_rights.h"
#include "platform/files/dos_fs.h"
#include "platform/files/dos_path.h"
#include "platform/files/environment.h"
#include "platform/files/host_dos_fs.h"
#include "platform/files/host_errors.h"
#include "platform/files/settings_file.h"
#include "platform/files/standard_descriptors.h"
#include "platform/files/standard_output.h"
#include "tools/farea/farea_changes.h"
#include "tools/farea/farea_report.h"

namespace {

using namespace cdonline;

constexpr const char* kUsage =
    "Usage: farea DRIVEPREFIX [--disc N] [--json]\n"
    "       farea DRIVEPREFIX --discs\n"
    "       farea DRIVEPREFIX --changes [--json]\n"
    "Shows the file areas of DRIVEPREFIX\\MWORK\\FAREA.DAT, read only: one row per\n"
    "record, then each offline disc with its number of areas, and the online CD-ROM\n"
    "areas.\n"
    "  --disc N   only the areas of offline disc N\n"
    "  --json     every field of every record (or every change), for scripts\n"
    "  --discs    the offline disc numbers, one a line\n"
    "  --changes  the records that differ from the backup FAREA.006, field by field\n"
    "A drive letter X: stands for the directory in DOS_DRIVE_X. See farea(1).\n";

// What went wrong, with the number, the words and the host's own words that cdonline's line
// gives for the same failure: "file not found (error 53); /srv/bbs/MWORK/FAREA.006: ENOENT, No
// such file or directory".
std::string Cause(const DosStatus& status) {
  ErrorNumber number = ErrorNumberOf(status);
  std::string cause =
      std::string(Describe(number)) + " (error " + std::to_string(NumberOf(number)) + ")";
  std::string host = HostFailureWords(status.hostError, status.hostPath);
  return host.empty() ? cause : cause + "; " + host;
}

// Exit statuses. --changes ends as diff does: the files agree, differ, or could not be
// compared (a file missing or unreadable, the report not written, a wrong command line).
constexpr int kFailed = 1;
constexpr int kChangesAgree = 0;
constexpr int kChangesDiffer = 1;
constexpr int kChangesTrouble = 2;

// The paths in it are outside text.
int Fail(const std::string& path, const std::string& cause, int status = kFailed) {
  std::fprintf(stderr, "%s\n", MessageText("farea: " + path + ": " + cause).c_str());
  return status;
}

// A database file read record by record, named as the operator wrote it in every message.
class RecordFile {
 public:
  RecordFile(HostDosFileSystem& files, std::string shownPath, const std::string& dosPath)
      : file_(files, dosPath), path_(std::move(shownPath)) {
    if (!file_.OpenStatus().Ok()) {
      failure_ = Cause(file_.OpenStatus());
      // As cdonline says it: the variable to set.
      char letter = DriveLetterOf(dosPath);
      if (file_.OpenStatus().dosCode == DosCode::kInvalidDrive && letter != 0) {
        failure_ += std::string("; drive ") + letter + ": has no " + DriveVariable(letter) +
                    " variable" +
                    MissingVariableNote(EnvironmentOfThisProcess(), DriveVariable(letter));
      }
      return;
    }
    if (file_.IsDevice()) {
      failure_ = "not a disk file";
      return;
    }
    LengthResult length = file_.Length();
    if (!length.status.Ok()) {
      failure_ = Cause(length.status);
      return;
    }
    records_ = static_cast<size_t>(length.length) / kAreaRecordLength;
    partial_ = static_cast<size_t>(length.length) % kAreaRecordLength;
  }

  // Empty while nothing failed.
  const std::string& Failure() const { return failure_; }
  const std::string& Path() const { return path_; }
  size_t PartialBytes() const { return partial_; }
  void WarnOfAPartialRecord() const {
    if (partial_ == 0) return;
    std::fprintf(stderr, "farea: warning: %s: the last %zu bytes are not a whole record\n",
                 MessageText(path_).c_str(), partial_);
  }
  // Record n (from 1) as far as the file has it, into `record` (the rest zero): the number of
  // its bytes, 0 past the end of the file (with Failure() set when a read failed).
  size_t ReadPiece(size_t n, AreaRecord& record) {
    if (Read(n, record)) return kAreaRecordLength;
    if (!Failure().empty() || n != records_ + 1 || partial_ == 0) return 0;
    TransferResult read = file_.ReadRecord(n, record);
    if (!read.status.Ok()) failure_ = Cause(read.status);
    return read.status.Ok() ? std::min(read.count, partial_) : 0;
  }
  // Record n (from 1) into `record`; false at the end of the file, with Failure() set when
  // the read failed.
  bool Read(size_t n, AreaRecord& record) {
    if (n > records_) return false;
    TransferResult read = file_.ReadRecord(n, record);
    if (!read.status.Ok()) failure_ = Cause(read.status);
    if (!read.status.Ok() || read.count < kAreaRecordLength) {
      records_ = n - 1;  // the file shrank while it was read
      return false;
    }
    return true;
  }

 private:
  AreaFileReader file_;
  std::string path_;
  std::string failure_;
  size_t records_ = 0;
  size_t partial_ = 0;
};

// Standard output, written as the report goes; a write error ends the output.
ReportOutput StandardOutput() {
  return [](const std::string& text) {
    if (!std::ferror(stdout)) std::fputs(text.c_str(), stdout);
  };
}

// The end of every run that wrote a report: whether it could be written, with a message when
// it could not (a full disk, a closed pipe).
bool FinishOutput() { return FinishStandardOutput("farea"); }

// `disc`: the disc whose areas alone are shown, if one is.
int ShowRecords(RecordFile& file, std::unique_ptr<AreaReport> report,
                std::optional<std::int16_t> disc = std::nullopt) {
  file.WarnOfAPartialRecord();
  AreaRecord record{};
  bool anyShown = false;
  // One record at a time, straight to the output: memory stays the same for any file size.
  for (size_t n = 1; !std::ferror(stdout) && file.Read(n, record); ++n) {
    report->Add(n, record);
    anyShown = anyShown || Shown(record, disc);
  }
  if (!file.Failure().empty()) {
    FinishOutput();
    return Fail(file.Path(), file.Failure());
  }
  report->Finish();
  bool written = FinishOutput();
  // Not a failure (the file was read whole), but an empty table is easily taken for a wrong
  // number: the line says that the file holds no area of the disc.
  if (disc && !anyShown) {
    std::fprintf(
        stderr, "%s\n",
        MessageText("farea: " + file.Path() + ": no area carries disc " + std::to_string(*disc))
            .c_str());
  }
  return written ? 0 : kFailed;
}

int ShowChanges(RecordFile& before, RecordFile& after, ChangeFormat format) {
  before.WarnOfAPartialRecord();
  after.WarnOfAPartialRecord();
  std::unique_ptr<ChangeReport> report =
      MakeChangeReport(format, before.Path(), after.Path(), StandardOutput());
  AreaRecord old{}, now{};
  for (size_t n = 1; !std::ferror(stdout); ++n) {
    size_t oldBytes = before.ReadPiece(n, old);
    size_t nowBytes = after.ReadPiece(n, now);
    if (oldBytes == 0 && nowBytes == 0) break;
    bool whole = (oldBytes == 0 || oldBytes == kAreaRecordLength) &&
                 (nowBytes == 0 || nowBytes == kAreaRecordLength);
    if (whole) {
      report->Add(n, oldBytes != 0 ? &old : nullptr, nowBytes != 0 ? &now : nullptr);
    } else if (oldBytes != nowBytes || old != now) {
      // Part of a record: what cdonline's check of the backup compares too.
      report->AddPiece(n, oldBytes, nowBytes);
    }
  }
  for (RecordFile* file : {&before, &after}) {
    if (!file->Failure().empty()) {
      FinishOutput();
      return Fail(file->Path(), file->Failure(), kChangesTrouble);
    }
  }
  report->Finish();
  if (!FinishOutput()) return kChangesTrouble;
  return report->Differing() ? kChangesDiffer : kChangesAgree;
}

int Usage(const std::string& complaint) {
  std::fprintf(stderr, "farea: %s\n%s", MessageText(complaint).c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  StartWithOwnRights("farea");
  if (!OpenClosedStandardDescriptors()) return 1;
  std::optional<std::string> prefix;
  std::optional<std::int16_t> disc;
  bool json = false;
  bool discs = false;
  bool changes = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return FinishOutput() ? 0 : kFailed;
    }
    if (argument == "--version") {
      std::printf("farea %s\n", CDONLINE_VERSION);
      return FinishOutput() ? 0 : kFailed;
    }
    if (argument == "--json") {
      json = true;
    } else if (argument == "--discs") {
      discs = true;
    } else if (argument == "--changes") {
      changes = true;
    } else if (argument == "--disc") {
      if (++i == argc) return Usage("--disc needs a disc number");
      char* end = nullptr;
      long number = std::strtol(argv[i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || number < -32768 || number > 32767) {
        return Usage("--disc needs a disc number");
      }
      disc = static_cast<std::int16_t>(number);
    } else if (!prefix && (argument.empty() || argument[0] != '-' || argument == "-")) {
      prefix = argument;
    } else {
      return Usage("unexpected argument: " + argument);
    }
  }
  if (!prefix) return Usage("a drive prefix is needed");
  if (discs && (json || disc || changes)) return Usage("--discs goes with no other option");
  if (changes && disc) return Usage("--changes shows every record that changed");

  std::vector<std::string> environment = EnvironmentOfThisProcess();
  HostSettings settings = TakeHostSettings("farea", environment);
  std::fputs(settings.notes.c_str(), stderr);
  environment = WithEntriesItLacks(std::move(environment), settings.entries);
  // Messages name the files as the operator wrote the prefix; letter case does not matter.
  HostDosFileSystem files(LookUpIn(environment));
  RecordFile data(files, *prefix + "\\MWORK\\FAREA.DAT", AreaFilePathFor(*prefix));
  if (!data.Failure().empty()) {
    return Fail(data.Path(), data.Failure(), changes ? kChangesTrouble : kFailed);
  }
  if (changes) {
    RecordFile backup(files, *prefix + "\\MWORK\\FAREA.006", BackupFilePathFor(*prefix));
    if (!backup.Failure().empty()) return Fail(backup.Path(), backup.Failure(), kChangesTrouble);
    return ShowChanges(backup, data, json ? ChangeFormat::kJson : ChangeFormat::kText);
  }
  if (discs) return ShowRecords(data, DiscsReport(StandardOutput()));
  return ShowRecords(data,
                     json ? JsonReport(data.Path(), disc, data.PartialBytes(), StandardOutput())
                          : TableReport(disc, StandardOutput()),
                     disc);
}
