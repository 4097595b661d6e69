// Fuzzes the text-field rules: what is encoded reads back as the stored text without its
// leading blanks and trailing blanks and NULs, and no byte outside the field changes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "areadb/area_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace cdonline;
  if (size < 1) return 0;
  size_t width = 1 + data[0] % 100;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::uint8_t> buffer(width + 2, 0xA7);
  std::span<std::uint8_t> field(buffer.data() + 1, width);
  EncodeFieldText(field, text);
  if (buffer.front() != 0xA7 || buffer.back() != 0xA7) std::abort();
  std::string stored = text.substr(0, width);
  size_t end = stored.find_last_not_of(std::string(" \0", 2));
  stored = end == std::string::npos ? "" : stored.substr(0, end + 1);
  stored.erase(0, std::min(stored.find_first_not_of(' '), stored.size()));
  if (DecodeFieldText(field) != stored) std::abort();
  // Decoding any bytes at all never fails and keeps within the field.
  std::string decoded = DecodeFieldText(std::span<const std::uint8_t>(data, size));
  if (decoded.size() > size) std::abort();
  return 0;
}
