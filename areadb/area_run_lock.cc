/*
 * Ties a run to one FAREA.DAT. TakeRunLock stores the lock and the opened file's identity in the
 * session, and RequireTheRunsAreaFile compares a later identity with the stored one and raises a
 * failure if they differ.
 */
#include "areadb/area_file.h"

#include <string>

#include "areadb/area_file_parts.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;
using namespace area_file_parts;

void RequireTheRunsAreaFile(const FileIdentity& identity) {
  // Until an opening has stored an identity there is nothing to compare with, and every file
  // passes.
  if (Session().runFile && identity != *Session().runFile) {
    RaiseFailure(ErrorNumber::kPermissionDenied, kDataFileReplaced,
                 "another file has taken its name since the run began; nothing was changed "
                 "since then");
  }
}

namespace {

// Who keeps the run out, for the operator: another run, or a program that locks the file.
std::string LockHolderText(const LockResult& locked) {
  if (locked.holder != LockHolder::kAnotherProgram) {
    return "another cdonline run is working on this database";
  }
  std::string text = "another program, not a cdonline run, holds a lock on this database";
  if (locked.holderProcess > 0) text += " (process " + std::to_string(locked.holderProcess) + ")";
  return text + " that covers more of it than a run locks, such as the whole file";
}

}  // namespace

namespace area_file_parts {

void TakeRunLock(const OpenResult& opened) {
  if (!opened.characterDevice) {
    LockResult locked = Files().LockFile(opened.handle);
    if (!locked.status.Ok()) {
      // Closed before the failure is raised, since control does not come back here afterwards.
      Files().Close(opened.handle);
      std::string holder;
      // Only a sharing violation points to a holder; for other failures the text stays empty.
      if (locked.status.Is(DosCode::kSharingViolation)) holder = LockHolderText(locked);
      RaiseDosFailure(locked.status, kLockFailed, holder);
    }
    Session().runLock = locked.lock;
  }
  // A character device is not locked, but its identity is kept all the same.
  Session().runFile = opened.identity;
}

}  // namespace area_file_parts

}  // namespace cdonline
