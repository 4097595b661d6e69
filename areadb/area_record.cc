/*
 * Turns the raw bytes of a record into text, numbers and flags and back. The text functions work
 * on a span such as FieldBytes yields, while the flag and integer functions index the record
 * themselves. Offsets and flag numbers are taken as given, so callers must keep them within the
 * layout.
 */
#include "areadb/area_record.h"

#include <algorithm>

namespace cdonline {

AreaRecord AreaBuffer{};

std::string EntryName(const RecordField& field, size_t entry) {
  std::string name(field.name);
  if (field.entries > 1) name += std::to_string(entry);
  return name;
}

std::span<std::uint8_t> FieldBytes(AreaRecord& record, FieldSpan field) {
  return std::span(record).subspan(field.offset, field.width);
}

std::span<const std::uint8_t> FieldBytes(const AreaRecord& record, FieldSpan field) {
  return std::span(record).subspan(field.offset, field.width);
}

void EncodeFieldText(std::span<std::uint8_t> field, std::string_view text) {
  std::fill(field.begin(), field.end(), ' ');
  size_t stored = std::min(text.size(), field.size());
  std::copy_n(text.begin(), stored, field.begin());
  // Only a text shorter than the field gets its NUL: in a field of 41 bytes, 40 characters put it
  // at index 40, while 41 or more leave none.
  if (stored < field.size()) field[stored] = 0;
}

std::string DecodeFieldText(std::span<const std::uint8_t> field) {
  // The end is trimmed first and bounds the search for the beginning, so a field of blanks alone
  // gives an empty text.
  size_t end = field.size();
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == 0)) --end;
  size_t begin = 0;
  while (begin < end && field[begin] == ' ') ++begin;
  return std::string(field.begin() + static_cast<ptrdiff_t>(begin),
                     field.begin() + static_cast<ptrdiff_t>(end));
}

bool TestFlagBit(const AreaRecord& record, int flag) {
  auto index = static_cast<size_t>(flag);
  // Flag 11, for example, is tested in byte 1 with mask 8.
  return (record[kFlagBits.offset + index / 8] & (1U << (index % 8))) != 0;
}

void ChangeFlagBit(AreaRecord& record, int flag, bool set) {
  auto index = static_cast<size_t>(flag);
  std::uint8_t& byte = record[kFlagBits.offset + index / 8];
  auto mask = static_cast<std::uint8_t>(1U << (index % 8));
  byte = static_cast<std::uint8_t>(set ? byte | mask : byte & ~mask);
}

std::int16_t ReadInt16(const AreaRecord& record, FieldSpan field) {
  // The bytes FE FF make 0xFFFE, which the cast turns into -2.
  auto bits = static_cast<std::uint16_t>(record[field.offset] | (record[field.offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

void WriteInt16(AreaRecord& record, FieldSpan field, std::int16_t value) {
  auto bits = static_cast<std::uint16_t>(value);
  record[field.offset] = static_cast<std::uint8_t>(bits & 0xFF);
  record[field.offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

}  // namespace cdonline
