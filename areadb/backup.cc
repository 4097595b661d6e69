#include "areadb/backup.h"

#include <xxhash.h>
#ifdef CDONLINE_XXH3_DISPATCH
// XXH3 on the widest vector unit the processor has, chosen as the program runs.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>

#include "areadb/area_file.h"
#include "areadb/area_file_reader.h"
#include "areadb/area_record.h"
#include "areadb/area_session.h"
#include "areadb/error_tables.h"
#include "areadb/failure_locations.h"
#include "platform/base/shared_work.h"
#include "platform/files/environment.h"
#include "platform/services/host_services.h"

namespace cdonline {

using namespace locations;

namespace {

// A device I/O error: what was written is not what was read.
constexpr ErrorNumber kNotACopy = ErrorNumber::kDeviceIoError;
// The digest is taken in parts of 1 MiB, so that even the largest database (128 MiB) keeps
// every reader of the copy busy to its end.
constexpr std::int64_t kRecordsPerPart = 256;
constexpr std::int64_t kPartLength = kRecordsPerPart * static_cast<std::int64_t>(kAreaRecordLength);
// Each reader of the copy reads it in pieces of 16 KiB into a buffer of its own: four readers
// and their threads take no more memory than the comparison byte for byte, which reads both
// files into a half each of one buffer of 128 KiB.
constexpr size_t kReadPiece = 16 * 1024;
constexpr size_t kCompareBuffer = 128 * 1024;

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
  std::optional<ContentStamp> now = CurrentServices().files.StampContents(data.Handle());
  // A stamp that can be had and is another: written since (no stamp proves nothing either way).
  if (now && now != digest.stampAtStart) CurrentSession().dataChangedSinceRead = true;
  return now == digest.stampAtStart;
}

PartDigest DigestSoFar(XXH3_state_t* state) {
  XXH128_hash_t digest = XXH3_128bits_digest(state);
  return {digest.low64, digest.high64};
}

// The digest of every part the pass took in, the last one as far as it got.
std::vector<PartDigest> PartDigests(const BackupDigest& digest) {
  std::vector<PartDigest> parts = digest.wholeParts;
  if (digest.records % kRecordsPerPart != 0) parts.push_back(DigestSoFar(digest.state.get()));
  return parts;
}

// How one part of FAREA.006 came out of the check.
struct PartOutcome {
  bool same = false;
  DosStatus failedRead;  // of a read that failed
};

// Part `part` of FAREA.006, up to `length`, read through `buffer` and digested in `state`.
PartOutcome CheckPart(AreaFileReader& backup, std::int64_t length, size_t part, PartDigest expected,
                      std::span<std::uint8_t> buffer, XXH3_state_t* state) {
  XXH3_128bits_reset(state);
  std::int64_t offset = static_cast<std::int64_t>(part) * kPartLength;
  std::int64_t end = std::min(length, offset + kPartLength);
  while (offset < end) {
    auto piece =
        static_cast<size_t>(std::min(end - offset, static_cast<std::int64_t>(buffer.size())));
    TransferResult read = backup.ReadAt(offset, buffer.first(piece));
    if (!read.status.Ok()) return {.same = false, .failedRead = read.status};
    if (read.count == 0) return {};
    XXH3_128bits_update(state, buffer.data(), read.count);
    offset += static_cast<std::int64_t>(read.count);
  }
  return {.same = DigestSoFar(state) == expected, .failedRead = {}};
}

// Whether the first `length` bytes of FAREA.006 have the digests `expected` of FAREA.DAT's
// parts. The parts are read side by side, by as many readers as the file system is worth
// reading with, and the outcome is that of the first part in the file that is not the same,
// whatever order the readers take them in: where a read of it failed, the run ends with that
// (a part is compared once it is read whole).
bool BackupHasDigest(AreaFileReader& backup, std::int64_t length,
                     const std::vector<PartDigest>& expected) {
  size_t parts = expected.size();
  size_t readers = std::clamp<size_t>(CurrentServices().files.ReadersAtOnce(), 1, parts);
  std::vector<std::uint8_t> buffers(readers * kReadPiece);
  std::vector<DigestState> states;
  for (size_t reader = 0; reader < readers; ++reader) states.push_back(NewDigest());
  std::vector<PartOutcome> outcomes(parts);
  // No part past one known not to be the same need be read (a failing disk can take long over
  // each read); the parts are handed out in rising order, so every part before the first one
  // is read all the same.
  std::atomic<size_t> firstNotSame{parts};
  ShareWork(parts, readers, [&](size_t reader, size_t part) {
    size_t known = firstNotSame.load();
    if (part > known) return;
    std::span<std::uint8_t> buffer(buffers.data() + reader * kReadPiece, kReadPiece);
    outcomes[part] = CheckPart(backup, length, part, expected[part], buffer, states[reader].get());
    while (!outcomes[part].same && part < known &&
           !firstNotSame.compare_exchange_weak(known, part)) {
    }
  });
  size_t first = firstNotSame.load();
  if (first == parts) return true;
  if (!outcomes[first].failedRead.Ok())
    RaiseDosFailure(outcomes[first].failedRead, kBackupUnreadable);
  return false;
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
    auto read = data.ReadAt(offset, expected.first(piece));
    FailUnlessOk(read.status, kDataFileUnreadable);
    auto readCopy = backup.ReadAt(offset, copied.first(piece));
    FailUnlessOk(readCopy.status, kBackupUnreadable);
    size_t got = read.count;
    size_t gotCopy = readCopy.count;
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
  digest.wholeParts.clear();
  digest.records = 0;
  digest.stampAtStart = StampOfOpenAreaFile();
}

void AddRecordToBackupDigest() {
  BackupDigest& digest = Digest();
  if (!digest.state) return;
  XXH3_128bits_update(digest.state.get(), AreaBuffer.data(), AreaBuffer.size());
  if (++digest.records % kRecordsPerPart == 0) {
    digest.wholeParts.push_back(DigestSoFar(digest.state.get()));
    XXH3_128bits_reset(digest.state.get());
  }
}

std::string BackupCommandText() {
  return "copy " + DrivePrefix + "\\mwork\\farea.dat " + DrivePrefix + "\\mwork\\farea.006";
}

std::string BackupFilePath() { return BackupFilePathFor(DrivePrefix); }

void BackupAreaFile() {
  RunCommand(BackupCommandText());
  VerifyBackup();
}

namespace {

void CheckBackup() {
  AreaFileReader backup(CurrentServices().files, BackupFilePath());
  FailUnlessOk(backup.OpenStatus(), kBackupUnreadable);
  AreaFileReader data(CurrentServices().files, AreaFilePath());
  FailUnlessOk(data.OpenStatus(), kDataFileUnreadable);
  RequireTheRunsAreaFile(data.Identity());
  // A second name of the database itself is no backup: it changes with every record.
  if (backup.Identity() == data.Identity()) {
    RaiseFailure(ErrorNumber::kFileNotFound, kBackupUnreadable,
                 "it is FAREA.DAT itself under a second name (a hard link or a bind mount), "
                 "not a copy");
  }
  if (backup.IsDevice() || data.IsDevice()) RaiseFailure(kNotACopy, kBackupDiffers);
  auto dataLength = data.Length();
  FailUnlessOk(dataLength.status, kDataFileUnreadable);
  std::int64_t length = dataLength.length;
  auto copyLength = backup.Length();
  FailUnlessOk(copyLength.status, kBackupUnreadable);
  if (copyLength.length != length) {
    RaiseFailure(kNotACopy, kBackupDiffers);
  }
  if (BackupIsACloneOfWhatWasRead(backup, data)) return;
  // The records of the digest: FAREA.006 alone is read.
  std::int64_t digested =
      DigestStandsFor(data) ? Digest().records * static_cast<std::int64_t>(kAreaRecordLength) : 0;
  if (digested > length) RaiseFailure(kNotACopy, kBackupDiffers);
  if (digested > 0 && !BackupHasDigest(backup, digested, PartDigests(Digest()))) {
    RaiseFailure(kNotACopy, kBackupDiffers);
  }
  // What lies past the records of the digest, byte for byte.
  if (digested == length) return;
  std::vector<std::uint8_t> buffer(kCompareBuffer);
  if (!BackupHasSameBytes(data, backup, digested, length, buffer)) {
    RaiseFailure(kNotACopy, kBackupDiffers);
  }
}

}  // namespace

void VerifyBackup() {
  CheckBackup();
  CurrentSession().backupChecked = true;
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
  // An empty name would lead to the working directory, which is no program.
  if (*interpreter == '\0') RaiseFailure(ErrorNumber::kPathFileAccessError, kInterpreterFailed);
  // The whole command text is passed: this host has no limit on a command tail.
  ProgramResult result =
      CurrentServices().runner.Run(interpreter, {"/C", commandText}, environment);
  FailUnlessOk(result.status, kInterpreterFailed);
  CurrentSession().interpreterEnd = result.end;
}

void CheckInterpreterStart() {
  const std::vector<std::string>& environment = CurrentServices().environment;
  const char* interpreter = FindComspec(environment);
  if (interpreter == nullptr) RaiseFailure(ErrorNumber::kIllegalFunctionCall, kNoComspec);
  if (HasBadNameCharacter(interpreter)) RaiseFailure(ErrorNumber::kBadFileName, kInterpreterFailed);
  DosStatus status = CurrentServices().runner.CheckStart(interpreter, environment);
  FailUnlessOk(status, kInterpreterFailed);
}

const ProgramEnd& InterpreterEnd() { return CurrentSession().interpreterEnd; }

}  // namespace cdonline
