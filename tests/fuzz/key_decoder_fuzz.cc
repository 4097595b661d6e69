// Fuzzes the terminal key decoder: any bytes decode to keys, dropped bytes or a wait, always
// making progress, and forcing never leaves a wait.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace cdonline;
  static const std::vector<KeySequence> table = BuildKeyTable([](const char* name) -> const char* {
    return std::string_view(name) == "kf1" ? "\x1bOP" : nullptr;
  });
  std::span<const std::uint8_t> bytes(data, size);
  while (!bytes.empty()) {
    DecodeResult result = DecodeKey(bytes, MoreBytes::kMayCome, table);
    if (result.status == DecodeStatus::kPartial) {
      if (result.consumed != 0) std::abort();
      result = DecodeKey(bytes, MoreBytes::kNoneComing, table);
      if (result.status == DecodeStatus::kPartial) std::abort();
    }
    if (result.consumed == 0 || result.consumed > bytes.size()) std::abort();
    if (result.status == DecodeStatus::kKey && result.key.character == 0 && result.key.scan == 0) {
      std::abort();
    }
    bytes = bytes.subspan(result.consumed);
  }
  return 0;
}
