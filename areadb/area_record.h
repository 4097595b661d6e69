// One file-area record: 4096 raw bytes, the offset and width of every field, and the rules
// for text, integer and flag fields. Every accessor reads or changes its own bytes only, so
// bytes that no accessor touched travel unchanged from read to write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cdonline {

inline constexpr size_t kAreaRecordLength = 4096;

struct FieldSpan {
  size_t offset;
  size_t width;
  constexpr size_t End() const { return offset + width; }
};

inline constexpr FieldSpan kText0{0, 41};
inline constexpr FieldSpan kText1{41, 81};
inline constexpr FieldSpan kText2{122, 81};
inline constexpr FieldSpan kText3{203, 81};
inline constexpr FieldSpan kText4{284, 81};
inline constexpr FieldSpan kText5{365, 81};
inline constexpr size_t kListTextEntries = 10;
inline constexpr FieldSpan kListText{446, 81};  // entry 1; entry i starts 81 * (i - 1) later
inline constexpr FieldSpan kValue0{1256, 2};
inline constexpr FieldSpan kValue1{1258, 2};
inline constexpr FieldSpan kValue2{1260, 2};
inline constexpr FieldSpan kFlagBits{1262, 10};
inline constexpr FieldSpan kOfflineCdNumber{1272, 2};
inline constexpr FieldSpan kReserved{1274, 2822};

inline constexpr size_t kLongestText0 = kText0.width - 1;  // 40
inline constexpr size_t kLongestText = kText1.width - 1;   // 80

constexpr FieldSpan ListTextEntry(size_t entry) {
  return {kListText.offset + kListText.width * (entry - 1), kListText.width};
}

static_assert(kText1.offset == kText0.End() && kText2.offset == kText1.End() &&
                  kText3.offset == kText2.End() && kText4.offset == kText3.End() &&
                  kText5.offset == kText4.End() && kListText.offset == kText5.End() &&
                  kValue0.offset == ListTextEntry(kListTextEntries).End() &&
                  kValue1.offset == kValue0.End() && kValue2.offset == kValue1.End() &&
                  kFlagBits.offset == kValue2.End() && kOfflineCdNumber.offset == kFlagBits.End() &&
                  kReserved.offset == kOfflineCdNumber.End() &&
                  kReserved.End() == kAreaRecordLength,
              "the fields follow one another and fill the record exactly");

// Flags 0..79 of FlagBits; the named ones lie in its first byte.
inline constexpr int kFlagCount = 80;
inline constexpr int kFlag0 = 0;
inline constexpr int kCdRomFlag = 1;
inline constexpr int kFlag2 = 2;
inline constexpr int kOfflineFlag = 3;
inline constexpr int kFlag4 = 4;

using AreaRecord = std::array<std::uint8_t, kAreaRecordLength>;

// The one record buffer of the run: every record read, changed and written passes through it.
extern AreaRecord AreaBuffer;

// The bytes of one field of a record.
std::span<std::uint8_t> FieldBytes(AreaRecord& record, FieldSpan field);
std::span<const std::uint8_t> FieldBytes(const AreaRecord& record, FieldSpan field);

// Stores the text, one NUL and blanks to the field's end. A text whose NUL would not fit is
// cut to the field's width.
void EncodeFieldText(std::span<std::uint8_t> field, std::string_view text);

// Reads all bytes of the field, not stopping at a NUL; drops trailing blanks and NULs, then
// leading blanks.
std::string DecodeFieldText(std::span<const std::uint8_t> field);

// Flag n is bit 2^(n mod 8) of byte n div 8 of FlagBits.
bool TestFlagBit(const AreaRecord& record, int flag);
void ChangeFlagBit(AreaRecord& record, int flag, bool set);

// 16-bit two's-complement, low byte first.
std::int16_t ReadInt16(const AreaRecord& record, FieldSpan field);
void WriteInt16(AreaRecord& record, FieldSpan field, std::int16_t value);

}  // namespace cdonline
