// Every failure location by name: the unit times 65536 plus a call site. These numbers are
// part of the failure report and never change; cdonline(1) and cdoffline(1) list them, with the
// words of LocationWords.
#pragma once

#include <span>
#include <string_view>

#include "platform/base/run_end.h"

namespace cdonline::locations {

// The driver, with the backup step.
inline constexpr ErrorLocation kCdNumberOverflow = MakeLocation(kDriverUnit, 1);
inline constexpr ErrorLocation kAreaCountOverflow = MakeLocation(kDriverUnit, 2);
inline constexpr ErrorLocation kOnlineCheckCounter = MakeLocation(kDriverUnit, 3);
inline constexpr ErrorLocation kExistenceCheckCounter = MakeLocation(kDriverUnit, 4);
inline constexpr ErrorLocation kUpdateCounter = MakeLocation(kDriverUnit, 5);
// cdoffline's own passes: the look for online CD-ROM areas and the update.
inline constexpr ErrorLocation kOfflineCheckCounter = MakeLocation(kDriverUnit, 6);
inline constexpr ErrorLocation kOfflineUpdateCounter = MakeLocation(kDriverUnit, 7);
inline constexpr ErrorLocation kNoComspec = MakeLocation(kDriverUnit, 10);
inline constexpr ErrorLocation kInterpreterFailed = MakeLocation(kDriverUnit, 11);
inline constexpr ErrorLocation kBackupUnreadable = MakeLocation(kDriverUnit, 12);
inline constexpr ErrorLocation kBackupDiffers = MakeLocation(kDriverUnit, 13);
inline constexpr ErrorLocation kDataFileUnreadable = MakeLocation(kDriverUnit, 14);
inline constexpr ErrorLocation kInterpreterUnsafe = MakeLocation(kDriverUnit, 15);

// The database operations.
inline constexpr ErrorLocation kOpenBadName = MakeLocation(kDatabaseUnit, 1);
inline constexpr ErrorLocation kOpenFailed = MakeLocation(kDatabaseUnit, 2);
inline constexpr ErrorLocation kCreateFailed = MakeLocation(kDatabaseUnit, 3);
inline constexpr ErrorLocation kReadNotOpen = MakeLocation(kDatabaseUnit, 4);
inline constexpr ErrorLocation kReadDevice = MakeLocation(kDatabaseUnit, 5);
inline constexpr ErrorLocation kReadWriteOnly = MakeLocation(kDatabaseUnit, 6);
inline constexpr ErrorLocation kReadFailed = MakeLocation(kDatabaseUnit, 7);
inline constexpr ErrorLocation kWriteNotOpen = MakeLocation(kDatabaseUnit, 8);
inline constexpr ErrorLocation kWriteDevice = MakeLocation(kDatabaseUnit, 9);
inline constexpr ErrorLocation kWriteReadOnly = MakeLocation(kDatabaseUnit, 10);
inline constexpr ErrorLocation kWriteFailed = MakeLocation(kDatabaseUnit, 11);
inline constexpr ErrorLocation kWriteShort = MakeLocation(kDatabaseUnit, 12);
inline constexpr ErrorLocation kCountNotOpen = MakeLocation(kDatabaseUnit, 13);
inline constexpr ErrorLocation kCountFailed = MakeLocation(kDatabaseUnit, 14);
inline constexpr ErrorLocation kLockFailed = MakeLocation(kDatabaseUnit, 15);
inline constexpr ErrorLocation kFlushFailed = MakeLocation(kDatabaseUnit, 16);
inline constexpr ErrorLocation kCloseFailed = MakeLocation(kDatabaseUnit, 17);
inline constexpr ErrorLocation kDirectoryUnsafe = MakeLocation(kDatabaseUnit, 18);
inline constexpr ErrorLocation kDataFileReplaced = MakeLocation(kDatabaseUnit, 19);
inline constexpr ErrorLocation kDataFileReplacedInUpdate = MakeLocation(kDatabaseUnit, 20);

// What the run was doing at a location, as the failure line says it. The files are named by
// {data} (FAREA.DAT), {backup} (FAREA.006), {directory} (MWORK) and {comspec} (COMSPEC and its
// value), which the line fills in as the run named them.
struct LocationWords {
  ErrorLocation location;
  std::string_view doing;
};

// Every location, in the order of its number.
std::span<const LocationWords> LocationTable();

// The words of `location`; empty for a number that is no location.
std::string_view WordsAt(ErrorLocation location);

}  // namespace cdonline::locations
