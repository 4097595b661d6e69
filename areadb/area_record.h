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

enum class FieldKind {
  kText,      // text, one NUL, blanks (EncodeFieldText, DecodeFieldText)
  kNumber,    // a 16-bit signed integer, low byte first
  kFlags,     // one bit per flag (TestFlagBit); kNamedFlags names the first five
  kReserved,  // in text-field form; no operation reads it
};

// One field of the record. The list is `entries` fields of `width` bytes, one after another.
struct RecordField {
  std::string_view name;  // as farea's --json and --changes name it
  size_t offset;
  size_t width;
  FieldKind kind;
  size_t entries = 1;
  // Entry 1..entries.
  constexpr FieldSpan Entry(size_t entry) const { return {offset + width * (entry - 1), width}; }
  constexpr size_t End() const { return offset + width * entries; }
};

// Every field of the record, in record order: what the accessors, BlankRecord, farea and the
// database writers all take the layout from.
inline constexpr std::array kRecordFields = {
    RecordField{"text0", 0, 41, FieldKind::kText},
    RecordField{"text1", 41, 81, FieldKind::kText},
    RecordField{"text2", 122, 81, FieldKind::kText},
    RecordField{"text3", 203, 81, FieldKind::kText},
    RecordField{"text4", 284, 81, FieldKind::kText},
    RecordField{"text5", 365, 81, FieldKind::kText},
    RecordField{"listText", 446, 81, FieldKind::kText, 10},
    RecordField{"value0", 1256, 2, FieldKind::kNumber},
    RecordField{"value1", 1258, 2, FieldKind::kNumber},
    RecordField{"value2", 1260, 2, FieldKind::kNumber},
    RecordField{"flagBits", 1262, 10, FieldKind::kFlags},
    RecordField{"offlineCdNumber", 1272, 2, FieldKind::kNumber},
    RecordField{"reserved", 1274, 2822, FieldKind::kReserved},
};

// The name of one entry: the field's own, or for the list its name and the entry's number
// (listText1 .. listText10).
std::string EntryName(const RecordField& field, size_t entry);

// The flags of FlagBits that have a name, in order.
struct NamedFlag {
  std::string_view name;  // as farea names it
  int number;
};
inline constexpr std::array kNamedFlags = {
    NamedFlag{"flag0", 0},       NamedFlag{"cdRomFlag", 1}, NamedFlag{"flag2", 2},
    NamedFlag{"offlineFlag", 3}, NamedFlag{"flag4", 4},
};

// The field of that name; a name the table lacks does not compile.
consteval const RecordField& RecordFieldNamed(std::string_view name) {
  for (const RecordField& field : kRecordFields) {
    if (field.name == name) return field;
  }
  throw "the record has no field of this name";
}

consteval int FlagNamed(std::string_view name) {
  for (const NamedFlag& flag : kNamedFlags) {
    if (flag.name == name) return flag.number;
  }
  throw "the record has no flag of this name";
}

consteval bool FieldsFillTheRecord() {
  size_t next = 0;
  for (const RecordField& field : kRecordFields) {
    if (field.offset != next || field.entries == 0) return false;
    next = field.End();
  }
  return next == kAreaRecordLength;
}
static_assert(FieldsFillTheRecord(), "the fields follow one another and fill the record exactly");

inline constexpr FieldSpan kText0 = RecordFieldNamed("text0").Entry(1);
inline constexpr FieldSpan kText1 = RecordFieldNamed("text1").Entry(1);
inline constexpr FieldSpan kText2 = RecordFieldNamed("text2").Entry(1);
inline constexpr FieldSpan kText3 = RecordFieldNamed("text3").Entry(1);
inline constexpr FieldSpan kText4 = RecordFieldNamed("text4").Entry(1);
inline constexpr FieldSpan kText5 = RecordFieldNamed("text5").Entry(1);
inline constexpr const RecordField& kListText = RecordFieldNamed("listText");
inline constexpr size_t kListTextEntries = kListText.entries;
inline constexpr FieldSpan kValue0 = RecordFieldNamed("value0").Entry(1);
inline constexpr FieldSpan kValue1 = RecordFieldNamed("value1").Entry(1);
inline constexpr FieldSpan kValue2 = RecordFieldNamed("value2").Entry(1);
inline constexpr FieldSpan kFlagBits = RecordFieldNamed("flagBits").Entry(1);
inline constexpr FieldSpan kOfflineCdNumber = RecordFieldNamed("offlineCdNumber").Entry(1);
inline constexpr FieldSpan kReserved = RecordFieldNamed("reserved").Entry(1);

inline constexpr size_t kLongestText0 = kText0.width - 1;    // 40
inline constexpr size_t kLongestText = kListText.width - 1;  // 80

// ListText entry 1..kListTextEntries.
constexpr FieldSpan ListTextEntry(size_t entry) { return kListText.Entry(entry); }

// Flags 0..79 of FlagBits; the named ones lie in its first byte.
inline constexpr int kFlagCount = static_cast<int>(kFlagBits.width * 8);
inline constexpr int kFlag0 = FlagNamed("flag0");
inline constexpr int kCdRomFlag = FlagNamed("cdRomFlag");
inline constexpr int kFlag2 = FlagNamed("flag2");
inline constexpr int kOfflineFlag = FlagNamed("offlineFlag");
inline constexpr int kFlag4 = FlagNamed("flag4");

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
