/*
 * Finds the words for an ErrorNumber by a linear search of one constant table; both overloads end
 * in the same search.
 */
#include "platform/base/error_numbers.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cdonline {
namespace {

using enum ErrorNumber;

// The count must match the rows: a row left unfilled would hold kNone with a null pointer, and
// Describe(0) would then return null instead of "error".
constexpr std::array<std::pair<ErrorNumber, const char*>, 20> kWords = {{
    {kIllegalFunctionCall, "no COMSPEC"},
    {kOverflow, "overflow"},
    {kOutOfMemory, "out of memory"},
    {kOutOfPaper, "out of paper"},
    {kInternalError, "internal error"},
    {kBadFileNumber, "bad file number"},
    {kFileNotFound, "file not found"},
    {kBadFileMode, "bad file mode"},
    {kDeviceIoError, "device I/O error"},
    {kDiskFull, "disk full"},
    {kBadFileName, "bad file name"},
    {kTooManyFiles, "too many files"},
    {kDeviceUnavailable, "invalid drive"},
    {kPermissionDenied, "permission denied"},
    {kDiskNotReady, "disk not ready"},
    {kDiskMediaError, "disk media error"},
    {kRenameAcrossDisks, "not the same device"},
    {kPathFileAccessError, "path/file access error"},
    {kPathNotFound, "path not found"},
    {kMemoryControlError, "memory control error"},
}};

}  // namespace

// Takes a plain int so that a number outside the enum can be asked about too: 61 gives "disk
// full", 60 gives "error".
const char* Describe(int number) {
  auto found = std::find_if(kWords.begin(), kWords.end(), [number](const auto& entry) {
    return NumberOf(entry.first) == number;
  });
  return found == kWords.end() ? "error" : found->second;
}

const char* Describe(ErrorNumber number) { return Describe(NumberOf(number)); }

}  // namespace cdonline
