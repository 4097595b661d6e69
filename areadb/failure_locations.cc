/*
 * Pairs each failure location with the phrase that says what the run was doing there, and finds
 * that phrase by location. One constant table serves both callers that want the whole list and the
 * lookup of a single location. The phrases keep their placeholders in braces; nothing here fills
 * them in.
 */
#include "areadb/failure_locations.h"

#include <algorithm>
#include <array>

namespace cdonline::locations {
namespace {

// The size is written out, so it must grow with each new row: a surplus row does not compile, but
// a missing one leaves a zero location with empty words at the end of LocationTable.
constexpr std::array<LocationWords, 33> kLocations = {{
    {kCdNumberOverflow, "reading the disc number: it does not fit 16 bits"},
    {kAreaCountOverflow, "counting the records of {data}: 32768 or more"},
    {kOnlineCheckCounter, "passing record 32767 of {data}"},
    {kExistenceCheckCounter, "passing record 32767 of {data}"},
    {kUpdateCounter, "passing record 32767 of {data}"},
    {kOfflineCheckCounter, "passing record 32767 of {data}"},
    {kOfflineUpdateCounter, "passing record 32767 of {data}"},
    {kNoComspec, "finding the command interpreter: the environment has no COMSPEC"},
    {kInterpreterFailed, "starting the command interpreter {comspec}"},
    {kBackupUnreadable, "reading the backup {backup} after the interpreter ran"},
    {kBackupDiffers, "comparing the backup {backup} with {data}: they differ"},
    {kDataFileUnreadable, "reading {data} to compare it with the backup"},
    {kInterpreterUnsafe, "checking who can change the command interpreter {comspec}"},
    {kOpenBadName, "naming {data}"},
    {kOpenFailed, "opening {data}"},
    {kCreateFailed, "creating {data}"},
    {kReadNotOpen, "reading a record of {data}"},
    {kReadDevice, "reading a record of {data}"},
    {kReadWriteOnly, "reading a record of {data}"},
    {kReadFailed, "reading a record of {data}"},
    {kWriteNotOpen, "writing a record of {data}"},
    {kWriteDevice, "writing a record of {data}"},
    {kWriteReadOnly, "writing a record of {data}"},
    {kWriteFailed, "writing a record of {data}"},
    {kWriteShort, "writing a record of {data}"},
    {kCountNotOpen, "counting the records of {data}"},
    {kCountFailed, "counting the records of {data}"},
    {kLockFailed, "taking the run lock on {data}"},
    {kFlushFailed, "flushing {data} to its storage"},
    {kCloseFailed, "closing {data}"},
    {kDirectoryUnsafe, "checking who can change {directory}"},
    {kDataFileReplaced, "opening {data} again"},
    {kDataFileReplacedInUpdate, "checking that {data} is still the file the update wrote"},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const LocationWords> LocationTable() { return kLocations; }

// Searches by value because the numbers have gaps and cannot serve as indexes: the driver's call
// sites go from 7 to 10, so kBackupDiffers, call site 13, stands at index 10.
std::string_view WordsAt(ErrorLocation location) {
  auto found =
      std::find_if(kLocations.begin(), kLocations.end(),
                   [location](const LocationWords& row) { return row.location == location; });
  return found == kLocations.end() ? std::string_view() : found->doing;
}

}  // namespace cdonline::locations
