#include "areadb/backup.h"

#include <xxhash.h>
#ifdef CDONLINE_XXH3_DISPATCH
// XXH3 on the widest vector unit the processor has, chosen as the program runs.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "areadb/area_file.h"
#include "areadb/area_file_reader.h"
#include "areadb/area_record.h"
#include "areadb/area_session.h"
#include "areadb/error_tables.h"
#include "areadb/failure_locations.h"
#include "platform/files/environment.h"
#include "platform/services/host_services.h"

namespace cdonline {

using namespace locations;

namespace {

// A device I/O error: what was written is not what was read.
constexpr ErrorNumber kNotACopy = ErrorNumber::kDeviceIoError;
// The check's one buffer, the size of the two it had: FAREA.006 alone is read into all of it for
// the digest (half the calls), both files into a half each where they are compared byte for byte.
constexpr size_t kCheckBuffer = 128 * 1024;

// The outcome of a call on a compared file; a failure ends the run at `location`.
template <typename Result>
Result Checked(Result result, ErrorLocation location) {
  if (!result.status.Ok()) RaiseDosFailure(result.status, location);
  return result;
}

// The digest of the records a pass took in.
using DigestState = std::unique_ptr<XXH3_state_t, DigestStateFree>;

DigestState NewDigest() {
  DigestState state(XXH3_createState());
  if (!state) throw std::bad_alloc();
  XXH3_128bits_reset(state.get());
  return state;
}

BackupDigest& Digest() { return CurrentSession().digest; }

// FAREA.006 is a clone of FAREA.DAT (the two share every stored extent), and FAREA.DAT has not
// been written since the pass that took the digest began: the copy holds what the pass read.
// Reading it back would confirm only that, from the storage, as a clone shares no memory.
bool BackupIsACloneOfWhatWasRead(const AreaFileReader& backup, const AreaFileReader& data) {
  DosFileSystem& files = CurrentServices().files;
  const BackupDigest& digest = Digest();
  if (digest.state && !digest.stampAtStart) return false;
  if (files.CompareStoredExtents(data.Handle(), backup.Handle()) != StoredExtents::kAllShared) {
    return false;
  }
  // Stamped after the extents were looked at: a write changes the stamp before its bytes land.
  return !digest.state || files.StampContents(data.Handle()) == digest.stampAtStart;
}

// The digest speaks for FAREA.DAT as it is now only while its stamp is the one taken as the
// pass began: a write since (another program ignores the run lock), or a file system whose
// stamp cannot show one, and FAREA.DAT is read again.
bool DigestStandsFor(const AreaFileReader& data) {
  const BackupDigest& digest = Digest();
  if (!digest.state || !digest.stampAtStart) return false;
  return CurrentServices().files.StampContents(data.Handle()) == digest.stampAtStart;
}

// Whether the first `length` bytes of FAREA.006 have the digest `expected`.
bool BackupHasDigest(AreaFileReader& backup, std::int64_t length, XXH128_hash_t expected,
                     std::span<std::uint8_t> buffer) {
  DigestState copy = NewDigest();
  for (std::int64_t offset = 0; offset < length;) {
    auto piece =
        static_cast<size_t>(std::min(length - offset, static_cast<std::int64_t>(buffer.size())));
    size_t got = Checked(backup.ReadAt(offset, buffer.first(piece)), kBackupUnreadable).count;
    if (got == 0) return false;
    XXH3_128bits_update(copy.get(), buffer.data(), got);
    offset += static_cast<std::int64_t>(got);
  }
  return XXH128_isEqual(XXH3_128bits_digest(copy.get()), expected) != 0;
}

// Whether FAREA.006 holds FAREA.DAT's bytes from `offset` to `length`, compared byte for byte.
bool BackupHasSameBytes(AreaFileReader& data, AreaFileReader& backup, std::int64_t offset,
                        std::int64_t length, std::span<std::uint8_t> buffer) {
  std::span<std::uint8_t> expected = buffer.first(buffer.size() / 2);
  std::span<std::uint8_t> copied = buffer.subspan(buffer.size() / 2);
  while (offset < length) {
    // No more than is left, so that the last piece needs no read at the end of the file.
    auto piece =
        static_cast<size_t>(std::min(length - offset, static_cast<std::int64_t>(expected.size())));
    size_t got = Checked(data.ReadAt(offset, expected.first(piece)), kDataFileUnreadable).count;
    size_t gotCopy = Checked(backup.ReadAt(offset, copied.first(piece)), kBackupUnreadable).count;
    if (got == 0 || gotCopy != got ||
        !std::equal(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(got),
                    copied.begin())) {
      return false;
    }
    offset += static_cast<std::int64_t>(got);
  }
  return true;
}

}  // namespace

void DigestStateFree::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

void StartBackupDigest() {
  BackupDigest& digest = Digest();
  digest.state = NewDigest();
  digest.records = 0;
  digest.stampAtStart = StampOfOpenAreaFile();
}

void AddRecordToBackupDigest() {
  BackupDigest& digest = Digest();
  if (!digest.state) return;
  XXH3_128bits_update(digest.state.get(), AreaBuffer.data(), AreaBuffer.size());
  ++digest.records;
}

std::string BackupCommandText() {
  return "copy " + DrivePrefix + "\\mwork\\farea.dat " + DrivePrefix + "\\mwork\\farea.006";
}

std::string BackupFilePath() { return BackupFilePathFor(DrivePrefix); }

void BackupAreaFile() {
  RunCommand(BackupCommandText());
  VerifyBackup();
}

void VerifyBackup() {
  AreaFileReader backup(CurrentServices().files, BackupFilePath());
  if (!backup.OpenStatus().Ok()) RaiseDosFailure(backup.OpenStatus(), kBackupUnreadable);
  AreaFileReader data(CurrentServices().files, AreaFilePath());
  if (!data.OpenStatus().Ok()) RaiseDosFailure(data.OpenStatus(), kDataFileUnreadable);
  RequireTheRunsAreaFile(data.Identity());
  // A second name of the database itself is no backup: it changes with every record.
  if (backup.Identity() == data.Identity()) {
    RaiseFailure(ErrorNumber::kFileNotFound, kBackupUnreadable,
                 "it is FAREA.DAT itself under a second name (a hard link or a bind mount), "
                 "not a copy");
  }
  if (backup.IsDevice() || data.IsDevice()) RaiseFailure(kNotACopy, kBackupDiffers);
  std::int64_t length = Checked(data.Length(), kDataFileUnreadable).length;
  if (Checked(backup.Length(), kBackupUnreadable).length != length) {
    RaiseFailure(kNotACopy, kBackupDiffers);
  }
  if (BackupIsACloneOfWhatWasRead(backup, data)) return;
  std::vector<std::uint8_t> buffer(kCheckBuffer);
  // The records of the digest: FAREA.006 alone is read.
  std::int64_t digested =
      DigestStandsFor(data) ? Digest().records * static_cast<std::int64_t>(kAreaRecordLength) : 0;
  if (digested > length) RaiseFailure(kNotACopy, kBackupDiffers);
  if (digested > 0 &&
      !BackupHasDigest(backup, digested, XXH3_128bits_digest(Digest().state.get()), buffer)) {
    RaiseFailure(kNotACopy, kBackupDiffers);
  }
  // What lies past the records of the digest, byte for byte.
  if (!BackupHasSameBytes(data, backup, digested, length, buffer)) {
    RaiseFailure(kNotACopy, kBackupDiffers);
  }
}

const char* FindComspec(const std::vector<std::string>& environment) {
  const char* value = LookUpEntry(environment, "COMSPEC");
  if (value == nullptr) return nullptr;
  while (*value == ' ') ++value;
  return value;
}

void RunCommand(const std::string& commandText) {
  const std::vector<std::string>& environment = CurrentServices().environment;
  const char* interpreter = FindComspec(environment);
  if (interpreter == nullptr) RaiseFailure(ErrorNumber::kIllegalFunctionCall, kNoComspec);
  if (HasBadNameCharacter(interpreter)) RaiseFailure(ErrorNumber::kBadFileName, kInterpreterFailed);
  // The whole command text is passed: this host has no limit on a command tail.
  ProgramResult result =
      CurrentServices().runner.Run(interpreter, {"/C", commandText}, environment);
  if (!result.Ok()) RaiseDosFailure(result.status, kInterpreterFailed);
  CurrentSession().interpreterEnd = result.end;
}

const ProgramEnd& InterpreterEnd() { return CurrentSession().interpreterEnd; }

}  // namespace cdonline
