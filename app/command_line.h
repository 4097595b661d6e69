// The command line: the drive prefix and the Offline CD number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cdonline {

// The Offline CD number; 1..9999 once ParseCommandLine has returned.
extern std::int16_t CdNumber;

// `text` is the command line: the arguments after the program name, joined with one blank each.
// Sets DrivePrefix (the text before the first blank) and CdNumber (the rest, converted and
// rounded). Ends the run with "Missing command line arguments!" or "Invalid Offline CD
// number!", or with failure 6 when the number does not fit 16 bits; returns otherwise.
void ParseCommandLine(std::string_view text);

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
