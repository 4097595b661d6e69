#include "areadb/error_tables.h"

#include <array>

namespace cdonline {
namespace {

// Indexed by DOS error code 0..33; every higher code gives 75.
constexpr std::array<int, 34> kSystemErrors = {51, 75, 53, 76, 67, 75, 51, 241, 7,  241, 241, 51,
                                               51, 51, 68, 68, 75, 74, 53, 70,  68, 71,  51,  72,
                                               51, 72, 72, 72, 27, 72, 72, 57,  70, 70};

// Indexed by device-fault code 0..12; 13..15 give 51.
constexpr std::array<int, 13> kDeviceFaults = {70, 68, 71, 51, 72, 51, 72, 72, 72, 27, 72, 72, 57};

}  // namespace

int SystemErrorTable(int dosCode) {
  if (dosCode < 0 || dosCode >= static_cast<int>(kSystemErrors.size())) return 75;
  return kSystemErrors[static_cast<size_t>(dosCode)];
}

int DeviceFaultTable(int faultCode) {
  if (faultCode < 0 || faultCode >= static_cast<int>(kDeviceFaults.size())) return 51;
  return kDeviceFaults[static_cast<size_t>(faultCode)];
}

void RaiseDosFailure(const DosStatus& status, ErrorLocation location) {
  if (status.deviceFault >= 0) RaiseFailure(DeviceFaultTable(status.deviceFault), location);
  RaiseFailure(SystemErrorTable(status.dosCode), location);
}

}  // namespace cdonline
