/*
 * Registers one session in a file-wide pointer, through which CurrentSession finds it, and resets
 * the shared file number, prefix and buffer at both ends of its life. A number from
 * TakeFreeFileNumber is reserved only once Keep fills its slot; FileNamed then finds the file
 * until Forget empties the slot.
 */
#include "areadb/area_session.h"

#include <algorithm>
#include <stdexcept>

#include "areadb/area_file.h"
#include "areadb/area_record.h"
#include "platform/services/host_services.h"

namespace cdonline {

std::int16_t AreaFileNumber = 0;

namespace {
AreaSession* g_session = nullptr;
}  // namespace

AreaSession::AreaSession() {
  if (g_session != nullptr) throw std::logic_error("an area session is in force already");
  g_session = this;
  AreaFileNumber = 0;
  DrivePrefix.clear();
  AreaBuffer.fill(0);
}

AreaSession::~AreaSession() {
  bool anyOpen = std::any_of(openFiles_.begin(), openFiles_.end(),
                             [](const std::optional<OpenFile>& slot) { return slot.has_value(); });
  // The host's services are asked for only when there is something to release, so an idle session
  // can end without them.
  if (anyOpen || runLock) {
    DosFileSystem& files = CurrentServices().files;
    for (auto& slot : openFiles_) {
      if (!slot) continue;
      if (slot->written) files.Flush(slot->handle);
      files.Close(slot->handle);
    }
    if (runLock) files.ReleaseLock(*runLock);
  }
  AreaFileNumber = 0;
  DrivePrefix.clear();
  AreaBuffer.fill(0);
  g_session = nullptr;
}

std::int16_t AreaSession::TakeFreeFileNumber() {
  auto free = std::find(openFiles_.begin(), openFiles_.end(), std::nullopt);
  // With files 1 to 3 open, a slot is added at index 3 and the number is 4; had 2 been forgotten,
  // it would be 2. Growth can move the table, so pointers from FileNamed don't outlive it.
  if (free == openFiles_.end()) free = openFiles_.insert(free, std::nullopt);
  return static_cast<std::int16_t>(free - openFiles_.begin() + 1);
}

AreaSession::OpenFile* AreaSession::FileNamed(std::int16_t number) {
  if (number < 1 || static_cast<size_t>(number) > openFiles_.size()) return nullptr;
  auto& slot = openFiles_[static_cast<size_t>(number - 1)];
  return slot ? &*slot : nullptr;
}

void AreaSession::Keep(std::int16_t number, const OpenFile& file) {
  openFiles_[static_cast<size_t>(number - 1)] = file;
}

void AreaSession::Forget(std::int16_t number) {
  // The slot is emptied, not erased, so that higher file numbers keep their places.
  openFiles_[static_cast<size_t>(number - 1)].reset();
}

AreaSession& CurrentSession() {
  if (g_session == nullptr) throw std::logic_error("no area session is in force");
  return *g_session;
}

}  // namespace cdonline
