// farea DRIVEPREFIX [--disc N] [--json]: shows the records of DRIVEPREFIX\MWORK\FAREA.DAT.
// It only reads: it never creates, locks or writes the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "areadb/area_file.h"
#include "areadb/area_record.h"
#include "platform/dos_fs.h"
#include "platform/host_dos_fs.h"
#include "platform/standard_descriptors.h"
#include "tools/farea_report.h"

namespace {

using namespace cdonline;

constexpr const char* kUsage =
    "Usage: farea DRIVEPREFIX [--disc N] [--json]\n"
    "Shows the file areas of DRIVEPREFIX\\MWORK\\FAREA.DAT, read only: one row per record,\n"
    "then each offline disc with its number of areas and the online CD-ROM areas.\n"
    "  --disc N  only the areas of offline disc N\n"
    "  --json    every field of every record, for scripts\n"
    "A drive letter X: stands for the directory in DOS_DRIVE_X. See farea(1).\n";

// The device fault is tested first, so it decides the message whatever DOS code comes with it. The
// results are string literals and stay valid for the whole run.
const char* Cause(const DosStatus& status) {
  if (status.deviceFault == DeviceFault::kDriveNotReady) return "drive not ready";
  if (status.deviceFault) return "device error";
  switch (status.dosCode) {
    case DosCode::kFileNotFound:
      return "no such file";
    case DosCode::kPathNotFound:
      return "no such directory";
    case DosCode::kTooManyOpenFiles:
      return "too many open files";
    case DosCode::kAccessDenied:
      return "access denied";
    case DosCode::kInvalidDrive:
      return "invalid drive (no DOS_DRIVE_ variable for it)";
    case DosCode::kInvalidName:
      return "bad file name";
    default:
      return "cannot be read";
  }
}

// Returns the exit status so that main can end with `return Fail(...)`. A failed run gives 1, a
// wrong command line gives 2 through Usage.
int Fail(const std::string& path, const char* cause) {
  std::fprintf(stderr, "farea: %s: %s\n", MessageText(path).c_str(), cause);
  return 1;
}

int Usage(const std::string& complaint) {
  std::fprintf(stderr, "farea: %s\n%s", MessageText(complaint).c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is opened: on POSIX a new file takes the lowest free descriptor, so with
  // standard output closed the database could become descriptor 1.
  if (!OpenClosedStandardDescriptors()) return 1;
  std::optional<std::string> prefix;
  std::optional<std::int16_t> disc;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Acts as soon as it is reached, so a wrong argument to its left is reported instead and one
    // to its right is never looked at.
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("farea %s\n", CDONLINE_VERSION);
      return 0;
    }
    if (argument == "--json") {
      json = true;
    } else if (argument == "--disc") {
      // Steps onto the value here, so "--disc -5" reads -5 as the number and not as an unknown
      // option.
      if (++i == argc) return Usage("--disc needs a disc number");
      char* end = nullptr;
      long number = std::strtol(argv[i], &end, 10);
      // An empty value needs its own test, since strtol then leaves `end` on the terminator as if
      // all was read. `*end` rejects "12x", and the range keeps the cast to 16 bits exact; a
      // number too big for long comes back as its limit and, where long is wider than 16 bits,
      // fails the range too.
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
  // Only a missing prefix is refused; an empty one counts as given and makes the path
  // "\MWORK\FAREA.DAT".
  if (!prefix) return Usage("a drive prefix is needed");

  // Messages name the file as the operator wrote its prefix; letter case does not matter.
  std::string path = *prefix + "\\MWORK\\FAREA.DAT";
  if (HasBadNameCharacter(path)) return Fail(path, "bad file name");
  HostDosFileSystem files;
  OpenResult opened = files.Open(AreaFilePathFor(*prefix), FileAccess::kReadOnly);
  if (!opened.status.Ok()) return Fail(path, Cause(opened.status));
  // Refused before the length is asked for, because the record count below is worked out from a
  // file's length.
  if (opened.characterDevice) return Fail(path, "not a disk file");
  LengthResult length = files.Length(opened.handle);
  if (!length.status.Ok()) return Fail(path, Cause(length.status));

  // A file of three records and 10 bytes gives whole = 3 and partial = 10. The loop reads the
  // three; the tail is only warned of and, with --json, passed to the report as a count.
  auto partial = static_cast<size_t>(length.length) % kAreaRecordLength;
  auto whole = static_cast<size_t>(length.length) / kAreaRecordLength;
  if (partial != 0) {
    std::fprintf(stderr, "farea: warning: %s: the last %zu bytes are not a whole record\n",
                 MessageText(path).c_str(), partial);
  }
  // One record at a time, straight to the output: memory stays the same for any file size.
  ReportOutput output = [](const std::string& text) { std::fputs(text.c_str(), stdout); };
  std::unique_ptr<AreaReport> report =
      json ? JsonReport(path, disc, partial, output) : TableReport(disc, output);
  for (size_t i = 0; i < whole; ++i) {
    AreaRecord record{};
    TransferResult read =
        files.ReadAt(opened.handle, static_cast<std::int64_t>(i * kAreaRecordLength), record);
    if (!read.status.Ok()) {
      // Pushes out the rows so far before the message goes to stderr, which keeps them in order
      // where both streams share a terminal. Finish is skipped, so the report stays visibly
      // incomplete.
      std::fflush(stdout);
      return Fail(path, Cause(read.status));
    }
    if (read.count < kAreaRecordLength) break;  // the file shrank while it was read
    report->Add(i + 1, record);
    // Once a write has failed, for instance on a full disk, reading the rest of the file would
    // serve nothing.
    if (std::ferror(stdout)) break;
  }
  files.Close(opened.handle);
  report->Finish();
  // fputs may only fill a buffer, so an error can first show at this flush; ferror recalls one
  // from an earlier write. Either makes the exit status 1.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
