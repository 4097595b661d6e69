/*
 * Turns the start of a text into an exact decimal number and rounds such a number to 16 bits.
 * TextToNumber skips leading blanks, then an ampersand selects ReadRadix and anything else
 * ReadDecimal. Both stop at the first character they cannot use and ignore the rest. Range is
 * refused only in RoundToInt16, which works in integers throughout.
 */
#include "app/text_to_number.h"

#include <limits>
#include <string>

namespace cdonline {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kLargestExponent = 9999;

// The NUL given past the end fails every digit and letter test, so the scanners stop there without
// bounds checks of their own.
char At(std::string_view text, size_t i) { return i < text.size() ? text[i] : '\0'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c, int base) {
  // A character that is no digit at all gets the value base and so fails the same test as a digit
  // too large for it, such as 8 in octal.
  int value = IsDigit(c)               ? c - '0'
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                       : base;
  return value < base ? value : -1;
}

RealNumber ReadRadix(std::string_view text, size_t i) {
  int base = 8;
  switch (At(text, i)) {
    case 'H':
    case 'h':
      base = 16;
      ++i;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      ++i;
      break;
    case 'B':
    case 'b':
      base = 2;
      ++i;
      break;
    default:
      break;  // octal, and this character is the first digit
  }
  const size_t first = i;
  std::uint64_t value = 0;
  bool tooLong = false;
  for (int digit; (digit = DigitValue(At(text, i), base)) >= 0; ++i) {
    auto d = static_cast<std::uint64_t>(digit);
    // Tested before the multiplication. Once it trips, value may wrap, but tooLong makes the
    // result 0.
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / static_cast<unsigned>(base)) {
      tooLong = true;
    }
    value = value * static_cast<unsigned>(base) + d;
  }
  if (i == first || tooLong) return {};
  RealNumber number{false, value, 0};
  if (text[first] == '0') return number;  // a leading zero keeps the value unsigned
  char next = At(text, i);
  bool keep16 = next == '&' || next == '?';
  bool keep32 = (next == '&' && At(text, i + 1) == '&') || next == '?';
  // Reads the top bit as a sign: &HFFFF gives 0x10000 - 0xFFFF = 1, negative, so -1, while &HFFFF&
  // stays 65535.
  if (value <= 0xFFFF && (value & 0x8000) != 0 && !keep16) {
    number = {true, 0x10000 - value, 0};
  } else if (value > 0xFFFF && value <= 0xFFFFFFFF && (value & 0x80000000) != 0 && !keep32) {
    number = {true, 0x100000000 - value, 0};
  }
  return number;
}

RealNumber ReadDecimal(std::string_view text, size_t i) {
  RealNumber number;
  if (At(text, i) == '+' || At(text, i) == '-') number.negative = text[i++] == '-';
  bool sawDigit = false;
  bool sawPoint = false;
  int significant = 0;
  // The point is kept in the exponent: 0.050 ends as mantissa 50 and exponent -3.
  for (;; ++i) {
    char c = At(text, i);
    if (c == '.' && !sawPoint) {
      sawPoint = true;
    } else if (IsDigit(c)) {
      sawDigit = true;
      int digit = c - '0';
      if (number.mantissa == 0 && digit == 0) {
        if (sawPoint) --number.exponent;  // a leading zero is not significant
      } else if (significant < kSignificantDigits) {
        number.mantissa = number.mantissa * 10 + static_cast<unsigned>(digit);
        ++significant;
        if (sawPoint) --number.exponent;
      } else if (!sawPoint) {
        ++number.exponent;  // a digit beyond the 18th counts as a zero
      }
    } else {
      break;
    }
  }
  if (!sawDigit) return {};
  char letter = At(text, i);
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++i;
    bool negativeExponent = false;
    if (At(text, i) == '+' || At(text, i) == '-') negativeExponent = text[i++] == '-';
    int exponent = 0;
    for (; IsDigit(At(text, i)); ++i) {
      // The cap keeps a long exponent from overflowing int.
      exponent = std::min(kLargestExponent, exponent * 10 + (text[i] - '0'));
    }
    number.exponent += negativeExponent ? -exponent : exponent;
  }
  // Makes -0 and 0E5 equal to the default RealNumber.
  if (number.mantissa == 0) return {};
  return number;
}

}  // namespace

RealNumber TextToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (At(text, i) == '&') return ReadRadix(text, i + 1);
  return ReadDecimal(text, i);
}

std::optional<std::int16_t> RoundToInt16(const RealNumber& number) {
  constexpr std::uint64_t kBeyondRange = 1'000'000;  // far outside 16 bits, far from overflow
  std::uint64_t magnitude = number.mantissa;
  if (number.exponent >= 0) {
    for (int e = 0; e < number.exponent && magnitude != 0; ++e) {
      if (magnitude > kBeyondRange) return std::nullopt;
      magnitude *= 10;
    }
  } else if (number.exponent < -19) {
    magnitude = 0;  // the mantissa has at most 19 digits, so the value is below one half
  } else {
    // The exponent is -19 to -1 here, and 10^19 still fits 64 unsigned bits.
    std::uint64_t divisor = 1;
    for (int e = 0; e < -number.exponent; ++e) divisor *= 10;
    std::uint64_t quotient = magnitude / divisor;
    std::uint64_t remainder = magnitude % divisor;
    // Comparing with the rest avoids doubling the remainder, which could overflow. 2.5 is 25 / 10:
    // quotient 2, remainder 5, rest 5, so the even 2 stays; 3.5 becomes 4.
    std::uint64_t rest = divisor - remainder;
    if (remainder > rest || (remainder == rest && quotient % 2 == 1)) ++quotient;
    magnitude = quotient;
  }
  // The limit applies after rounding: 32767.5 becomes 32768 and is refused, while -32768.5 becomes
  // -32768 and passes.
  std::uint64_t limit = number.negative ? 32768 : 32767;
  if (magnitude > limit) return std::nullopt;
  auto value = static_cast<std::int32_t>(magnitude);
  return static_cast<std::int16_t>(number.negative ? -value : value);
}

}  // namespace cdonline
