// Number conversion of the command line: decimal and radix forms, and rounding to 16 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cdonline {

// An exact real number: (negative ? -1 : 1) * mantissa * 10^exponent. Kept in decimal so that
// rounding to an integer is decided on the digits themselves, never on a binary neighbour.
struct RealNumber {
  bool negative = false;
  std::uint64_t mantissa = 0;
  int exponent = 0;
  bool operator==(const RealNumber&) const = default;
};

// The number at the start of `text`, in decimal ("-12.5E3") or radix ("&HFF", "&O17",
// "&B101", "&17") form. A text that holds no number gives 0; the conversion never fails.
RealNumber TextToNumber(std::string_view text);

// Rounded to the nearest integer, halves to the even neighbour; empty when the result lies
// outside -32768..32767.
std::optional<std::int16_t> RoundToInt16(const RealNumber& number);

}  // namespace cdonline
