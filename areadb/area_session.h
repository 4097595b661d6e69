// One run's state of the database, owned by a scope. While an AreaSession lives it is the
// current one (CurrentSession) and the database's procedures (OpenAreaFile, ReadArea,
// BackupAreaFile, ...) work on it, as they work on the current Host: the open files by number,
// the run lock and which file FAREA.DAT is for the run, whether an opening met a read-only file
// system, the owner a run by root was refused for, the backup's digest with FAREA.DAT's stamp as
// it began, how the interpreter ended, and what the backup's check found. A session starts from
// nothing; when it ends it closes every file still open (a written one flushed first) and releases
// the run lock, while the host is still in force, so that nothing is left for a later run or test
// to meet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_fs.h"
#include "platform/services/program_runner.h"

struct XXH3_state_s;  // xxHash's digest state, known to backup.cc only

namespace cdonline {

// Frees a digest state (backup.cc).
struct DigestStateFree {
  void operator()(XXH3_state_s* state) const;
};

// The digest (128 bits) of one part of the records a pass took in.
struct PartDigest {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const PartDigest&) const = default;
};

// The digest of the records a pass took in (backup.h), part by part, so that the check can
// digest the parts of the copy side by side: none until a pass starts one.
struct BackupDigest {
  std::unique_ptr<XXH3_state_s, DigestStateFree> state;  // of the part being taken in
  std::vector<PartDigest> wholeParts;                    // of every part taken in whole
  std::int64_t records = 0;
  std::optional<ContentStamp> stampAtStart;  // FAREA.DAT's as the pass began
};

class AreaSession {
 public:
  // An opening of FAREA.DAT under a file number.
  struct OpenFile {
    FileHandle handle;
    FileAccess access;
    bool device;
    bool written = false;
  };

  // Becomes the current session (one at a time: a second one throws std::logic_error), with
  // no open files, AreaFileNumber 0, an empty DrivePrefix and AreaBuffer all zero.
  AreaSession();
  // Closes what is still open and releases the run lock (what that reports can change nothing
  // of a run that is ending), then is no longer current; AreaFileNumber 0, DrivePrefix empty,
  // AreaBuffer all zero.
  ~AreaSession();
  AreaSession(const AreaSession&) = delete;
  AreaSession& operator=(const AreaSession&) = delete;

  // The lowest file number from 1 that no open file uses (the table grows as needed).
  std::int16_t TakeFreeFileNumber();
  // The open file under `number`, or null.
  OpenFile* FileNamed(std::int16_t number);
  // Puts `file` under `number`, which TakeFreeFileNumber gave.
  void Keep(std::int16_t number, const OpenFile& file);
  // Forgets the file under `number` (it is closed, or about to be).
  void Forget(std::int16_t number);

  std::optional<FileHandle> runLock;
  std::optional<FileIdentity> runFile;  // which file FAREA.DAT is for this run
  bool readOnlyMedium = false;          // an opening met a read-only file system
  // A run that only reads (a dry run): FAREA.DAT opened for reading alone, never created, so
  // its run lock is a shared one.
  bool readsOnly = false;
  std::string refusedOwner;  // see RefusedAreaDirectoryOwner
  BackupDigest digest;
  ProgramEnd interpreterEnd;  // of the interpreter RunCommand ran last
  // The check of the backup found FAREA.DAT's stamp other than the one taken as the digest
  // began: it was written since the run read it.
  bool dataChangedSinceRead = false;
  bool backupChecked = false;  // VerifyBackup found FAREA.006 an exact copy

 private:
  std::vector<std::optional<OpenFile>> openFiles_;  // file number n at index n - 1
};

// The session in force; std::logic_error when there is none.
AreaSession& CurrentSession();

}  // namespace cdonline
