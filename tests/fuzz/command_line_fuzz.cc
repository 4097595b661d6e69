// Fuzzes the command line: TextToNumber and its rounding against a slow exact reference that
// works on decimal digit strings, and ParseCommandLine on the in-memory console.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/console.h"
#include "app/text_to_number.h"
#include "areadb/area_file.h"
#include "platform/base/run_end.h"
#include "tests/support/test_host.h"

namespace {

using namespace cdonline;

// An empty result stands for overflow. The sign goes on before the range check because the range
// is lopsided: 32768 fits only as -32768.
std::optional<int> ApplySignAndRange(bool negative, long long magnitude) {
  long long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int>(value);
}

// The 99 for any other character is above every base used here, so the digit loop in
// ReferenceRadix stops there.
int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Takes i just past the '&'. Without a base letter the digits are octal, and without digits the
// result is 0.
std::optional<int> ReferenceRadix(const std::string& text, size_t i) {
  int base = 8;
  char letter =
      i < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) : '\0';
  if (letter == 'H') base = 16;
  if (letter == 'B') base = 2;
  if (letter == 'H' || letter == 'B' || letter == 'O' || letter == 'Q') ++i;
  std::string digits;
  while (i < text.size() && DigitOf(text[i]) < base) digits += text[i++];
  if (digits.empty()) return 0;
  // The limit is checked after each digit, so value is at most 64 bits wide before a step and
  // cannot wrap in 128 bits.
  unsigned __int128 value = 0;
  for (char c : digits) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitOf(c));
    if (value > UINT64_MAX) return 0;  // longer than 64 bits
  }
  std::string after = text.substr(i, 2);
  // Values with the top bit of 16 or 32 bits set wrap to negative, unless a leading zero or the
  // suffix prevents it: &HFFFF gives -1, while &H0FFFF and &HFFFF& stay 65535 and overflow.
  if (digits[0] != '0') {
    if (value <= 0xFFFF && value >= 0x8000 && !(after.starts_with("&") || after.starts_with("?"))) {
      return ApplySignAndRange(true, static_cast<long long>(0x10000 - value));
    }
    if (value > 0xFFFF && value <= 0xFFFFFFFF && value >= 0x80000000 &&
        !(after == "&&" || after.starts_with("?"))) {
      return ApplySignAndRange(true, static_cast<long long>(0x100000000 - value));
    }
  }
  // Must come before the cast: a value of 64 one bits would turn into -1 and pass the range check.
  if (value > 1000000) return std::nullopt;
  return ApplySignAndRange(false, static_cast<long long>(value));
}

// Holds the number as 0.digits times ten to the power pointAt, so that no floating point is
// involved. For "0.0125" the digits become "125" and pointAt -1.
std::optional<int> ReferenceDecimal(const std::string& text, size_t i) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string integerDigits, fractionDigits;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      (point ? fractionDigits : integerDigits) += c;
    } else {
      break;
    }
  }
  if (integerDigits.empty() && fractionDigits.empty()) return 0;
  long exponent = 0;
  if (i < text.size() && std::string("EeDd").find(text[i]) != std::string::npos) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // The cap keeps a long run of exponent digits from overflowing.
      exponent = std::min(9999L, exponent * 10 + (text[i] - '0'));
    }
    if (negativeExponent) exponent = -exponent;
  }
  std::string digits = integerDigits + fractionDigits;
  long pointAt = static_cast<long>(integerDigits.size());
  size_t zeros = digits.find_first_not_of('0');
  if (zeros == std::string::npos) return 0;
  digits.erase(0, zeros);
  pointAt -= static_cast<long>(zeros);
  // Digits past the 18th are cut, not rounded, and the string keeps its length so that pointAt
  // stays valid.
  for (size_t d = 18; d < digits.size(); ++d) digits[d] = '0';  // 18 significant digits
  pointAt += exponent;
  // The first digit is not zero here, so this also limits whole to six digits for stoll.
  if (pointAt > 6) return std::nullopt;  // at least 1000000
  std::string whole = pointAt > 0 ? digits.substr(0, static_cast<size_t>(pointAt)) : "0";
  // Supplies the zeros an exponent asks for: "12e3" has digits "12" and pointAt 5, giving "12000".
  whole.resize(std::max<size_t>(whole.size(), static_cast<size_t>(std::max(pointAt, 0L))), '0');
  std::string fraction = pointAt >= 0 ? (static_cast<size_t>(pointAt) < digits.size()
                                             ? digits.substr(static_cast<size_t>(pointAt))
                                             : "")
                                      : std::string(static_cast<size_t>(-pointAt), '0') + digits;
  long long magnitude = std::stoll(whole);
  if (!fraction.empty()) {
    // Ties go to the even number: 2.5 gives 2, 3.5 gives 4, but 2.51 gives 3.
    bool restNonZero = fraction.find_first_not_of('0', 1) != std::string::npos;
    if (fraction[0] > '5' || (fraction[0] == '5' && restNonZero) ||
        (fraction[0] == '5' && !restNonZero && magnitude % 2 == 1)) {
      ++magnitude;
    }
  }
  return ApplySignAndRange(negative, magnitude);
}

std::optional<int> Reference(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\n");
  if (i == std::string::npos) return 0;
  if (text[i] == '&') return ReferenceRadix(text, i + 1);
  return ReferenceDecimal(text, i);
}

}  // namespace

// Both sides must agree on overflow as well as on the value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<std::int16_t> rounded = RoundToInt16(TextToNumber(text));
  std::optional<int> expected = Reference(text);
  if (rounded.has_value() != expected.has_value() || (rounded && *rounded != *expected)) {
    std::abort();
  }

  testing::TestHost test;
  StartConsole();
  try {
    ParseCommandLine(text);
  } catch (const RunEnded& end) {
    // Bad input may end the run, but overflow is the only error accepted as a failure.
    if (end.IsFailure() && end.errorNumber != ErrorNumber::kOverflow) std::abort();
    return 0;
  }
  // Accepted: the number is in range and the prefix is the text before the first blank.
  size_t start = text.find_first_not_of(' ');
  if (CdNumber < 1 || CdNumber > 9999 || start == std::string::npos) std::abort();
  // With no blank after the prefix, find returns npos and the length still reaches the end of the
  // text.
  if (DrivePrefix != text.substr(start, text.find(' ', start) - start)) std::abort();
  return 0;
}
