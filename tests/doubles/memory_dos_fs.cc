/*
 * Keeps files in one map from normalised path to contents, and open handles and locks in maps of
 * their own, so that a test can run file code without a disk. A handle leads to a path in open_,
 * and the path to its File. Calls that have an FsCall kind first go through Enter, which counts
 * them and looks up a failure planned for that count. Locks and bad spots follow a file's
 * identity, not its path, so they stay with the old file when another takes its name.
 */
#include "tests/doubles/memory_dos_fs.h"

#include <algorithm>
#include <stdexcept>

namespace cdonline {

// Upper-cases ASCII letters only, whose two cases lie 0x20 apart ('a' 0x61, 'A' 0x41); other bytes
// stay as they are. Every path must pass through here before it meets files_ or directories_.
std::string MemoryDosFileSystem::Key(std::string_view dosPath) {
  std::string key(dosPath);
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return key;
}

// C:\MWORK\FAREA.DAT gives C:\MWORK, and C:\FAREA.DAT gives C: without a backslash, so that is the
// form to pass to AddDirectory. A name with no backslash gives an empty parent.
std::string MemoryDosFileSystem::Parent(const std::string& key) {
  size_t cut = key.rfind('\\');
  return cut == std::string::npos ? std::string() : key.substr(0, cut);
}

void MemoryDosFileSystem::AddDirectory(std::string_view dosPath) {
  directories_.insert(Key(dosPath));
}

// Does not look for the directory: Open answers kPathNotFound until AddDirectory has named it. An
// existing path gets a new identity and a write count of 0, which is what ReplaceFile relies on.
void MemoryDosFileSystem::AddFile(std::string_view dosPath, std::vector<std::uint8_t> bytes,
                                  bool readOnly) {
  files_[Key(dosPath)] = File{std::move(bytes), readOnly, false, nextIdentity_++};
}

void MemoryDosFileSystem::AddCharacterDevice(std::string_view dosPath) {
  files_[Key(dosPath)] = File{{}, false, true, nextIdentity_++};
}

void MemoryDosFileSystem::AddClone(std::string_view dosPath, std::string_view source) {
  File& original = files_.at(Key(source));
  // The storage number is set on the source before the copy, so both carry it; a clone of a clone
  // carries the same one. The identity must differ, or a lock or bad spot on one would hold for
  // the other.
  if (!original.storage) original.storage = nextStorage_++;
  File clone = original;
  clone.identity = nextIdentity_++;
  clone.readOnly = false;
  files_[Key(dosPath)] = std::move(clone);
}

void MemoryDosFileSystem::ReplaceFile(std::string_view dosPath, std::vector<std::uint8_t> bytes) {
  AddFile(dosPath, std::move(bytes));
}

bool MemoryDosFileSystem::Exists(std::string_view dosPath) const {
  return files_.count(Key(dosPath)) != 0;
}

const std::vector<std::uint8_t>& MemoryDosFileSystem::Bytes(std::string_view dosPath) const {
  return files_.at(Key(dosPath)).bytes;
}

void MemoryDosFileSystem::FailReadsOver(std::string_view dosPath, std::int64_t offset,
                                        DosStatus status) {
  badSpots_.push_back({files_.at(Key(dosPath)).identity, offset, std::move(status)});
}

void MemoryDosFileSystem::Inject(FsCall call, int nth, FsInjection injection) {
  injections_[{call, nth}] = injection;
}

int MemoryDosFileSystem::Calls(FsCall call) const {
  auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

// The count goes up before the lookup, so the first call is number 1, and failed calls count too.
// As the count never goes back, an injection is met at most once, and one planned for a number
// already passed is not met.
std::optional<FsInjection> MemoryDosFileSystem::Enter(FsCall call) {
  int nth = ++calls_[call];
  auto found = injections_.find({call, nth});
  if (found == injections_.end()) return std::nullopt;
  return found->second;
}

std::optional<DeviceFault> MemoryDosFileSystem::FaultOf(
    const std::optional<FsInjection>& injection) {
  return injection ? injection->deviceFault : std::nullopt;
}

MemoryDosFileSystem::File* MemoryDosFileSystem::FileOf(FileHandle handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) return nullptr;
  return &files_.at(found->second);
}

OpenResult MemoryDosFileSystem::Open(std::string_view dosPath, FileAccess access) {
  auto injection = Enter(FsCall::kOpen);
  if (injection && !injection->failWith.Ok()) return {injection->failWith};
  std::optional<DeviceFault> fault = FaultOf(injection);
  // The checks run from name to directory to file to access, and the first that fails decides the
  // code. A recorded device fault goes with whichever answer results.
  if (HasBadNameCharacter(dosPath)) return {{DosCode::kInvalidName, fault}};
  std::string key = Key(dosPath);
  if (directories_.count(Parent(key)) == 0) return {{DosCode::kPathNotFound, fault}};
  auto found = files_.find(key);
  if (found == files_.end()) return {{DosCode::kFileNotFound, fault}};
  if (found->second.readOnly && access != FileAccess::kReadOnly) {
    return {{DosCode::kAccessDenied, fault}};
  }
  FileHandle handle = nextHandle_++;
  open_[handle] = key;
  return {{DosCode::kNone, fault}, handle, found->second.device, {0, found->second.identity}};
}

DosStatus MemoryDosFileSystem::Create(std::string_view dosPath) {
  auto injection = Enter(FsCall::kCreate);
  if (injection && !injection->failWith.Ok()) return injection->failWith;
  std::string key = Key(dosPath);
  if (directories_.count(Parent(key)) == 0) return {DosCode::kPathNotFound};
  // A file that exists keeps its bytes and identity, and the call still succeeds.
  if (files_.count(key) == 0) files_[key] = File{{}, false, false, nextIdentity_++};
  return {DosCode::kNone, FaultOf(injection)};
}

DosStatus MemoryDosFileSystem::Close(FileHandle handle) {
  auto injection = Enter(FsCall::kClose);
  // The handle is given up before the injected status is returned, so a Close that fails on demand
  // still lowers OpenHandles.
  if (open_.erase(handle) == 0) return {DosCode::kInvalidHandle};
  if (injection) return injection->failWith;
  return {};
}

TransferResult MemoryDosFileSystem::ReadAt(FileHandle handle, std::int64_t offset,
                                           std::span<std::uint8_t> bytes) {
  // Taken before Enter, because Enter changes calls_ and parallel readers would otherwise race on
  // the count.
  std::lock_guard<std::mutex> one(reading_);
  auto injection = Enter(FsCall::kReadAt);
  if (injection && !injection->failWith.Ok()) return {injection->failWith};
  File* file = FileOf(handle);
  if (file == nullptr) return {{DosCode::kInvalidHandle}};
  for (const BadSpot& spot : badSpots_) {
    // The end is exclusive: with a bad spot at 512, reading 512 bytes from 0 succeeds and reading
    // 1 byte from 512 fails. No bytes are copied on failure.
    if (spot.identity == file->identity && spot.offset >= offset &&
        spot.offset < offset + static_cast<std::int64_t>(bytes.size())) {
      return {spot.status};
    }
  }
  size_t count = 0;
  auto start = static_cast<size_t>(offset);
  // A read at or past the end succeeds with a count of 0; one that crosses the end gives only the
  // bytes there are.
  if (start < file->bytes.size()) {
    count = std::min(bytes.size(), file->bytes.size() - start);
    std::copy_n(file->bytes.begin() + static_cast<ptrdiff_t>(start), count, bytes.begin());
  }
  return {{DosCode::kNone, FaultOf(injection)}, count};
}

TransferResult MemoryDosFileSystem::WriteAt(FileHandle handle, std::int64_t offset,
                                            std::span<const std::uint8_t> bytes) {
  auto injection = Enter(FsCall::kWriteAt);
  if (injection && !injection->failWith.Ok()) return {injection->failWith};
  File* file = FileOf(handle);
  if (file == nullptr) return {{DosCode::kInvalidHandle}};
  // A short write still returns kNone, so only the count tells the caller. A limit above the
  // request changes nothing.
  size_t count = injection && injection->shortWrite ? std::min(*injection->shortWrite, bytes.size())
                                                    : bytes.size();
  auto start = static_cast<size_t>(offset);
  ++file->writes;
  file->storage.reset();  // its own storage from now on, as copy-on-write gives it
  // Writing 4 bytes at 12 into a 10-byte file makes it 16 long, with zeros at 10 and 11. A write
  // inside the file leaves its length alone.
  if (file->bytes.size() < start + count) file->bytes.resize(start + count);
  std::copy_n(bytes.begin(), count, file->bytes.begin() + static_cast<ptrdiff_t>(start));
  return {{DosCode::kNone, FaultOf(injection)}, count};
}

LengthResult MemoryDosFileSystem::Length(FileHandle handle) {
  auto injection = Enter(FsCall::kLength);
  if (injection && !injection->failWith.Ok()) return {injection->failWith};
  File* file = FileOf(handle);
  if (file == nullptr) return {{DosCode::kInvalidHandle}};
  return {{DosCode::kNone, FaultOf(injection)}, static_cast<std::int64_t>(file->bytes.size())};
}

DosStatus MemoryDosFileSystem::Flush(FileHandle handle) {
  auto injection = Enter(FsCall::kFlush);
  if (injection && !injection->failWith.Ok()) return injection->failWith;
  if (FileOf(handle) == nullptr) return {DosCode::kInvalidHandle};
  return {DosCode::kNone, FaultOf(injection)};
}

LockResult MemoryDosFileSystem::LockFile(FileHandle handle) {
  auto injection = Enter(FsCall::kLock);
  if (injection && !injection->failWith.Ok()) return {injection->failWith};
  auto file = open_.find(handle);
  if (file == open_.end()) return {{DosCode::kInvalidHandle}};
  std::uint64_t identity = files_.at(file->second).identity;
  // The identity is compared, so a second handle on the same file is refused as well. The lock's
  // number comes from the counter Open uses, so the two never coincide, and closing the file does
  // not release it.
  for (const auto& [lock, locked] : locks_) {
    if (locked == identity) return {{DosCode::kSharingViolation}, -1, LockHolder::kAnotherRun};
  }
  FileHandle lock = nextHandle_++;
  locks_[lock] = identity;
  return {{}, lock};
}

std::optional<ContentStamp> MemoryDosFileSystem::StampContents(FileHandle handle) {
  auto injection = Enter(FsCall::kStamp);
  File* file = FileOf(handle);
  if ((injection && !injection->failWith.Ok()) || file == nullptr) return std::nullopt;
  return ContentStamp{static_cast<std::int64_t>(file->bytes.size()), file->writes, file->writes};
}

StoredExtents MemoryDosFileSystem::CompareStoredExtents(FileHandle a, FileHandle b) {
  auto injection = Enter(FsCall::kCompareExtents);
  File* first = FileOf(a);
  File* second = FileOf(b);
  // The test for a set storage number is needed because two files without one would compare as
  // equal.
  if ((injection && !injection->failWith.Ok()) || first == nullptr || second == nullptr ||
      !first->storage || first->storage != second->storage) {
    return StoredExtents::kNotKnown;
  }
  return StoredExtents::kAllShared;
}

void MemoryDosFileSystem::ReleaseLock(FileHandle lock) { locks_.erase(lock); }

}  // namespace cdonline
