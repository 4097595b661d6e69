/*
 * Reads and changes single fields of an area record in memory. Each accessor has two forms: one
 * works on the record it is given, the other hands AreaBuffer to the first. The setters do not
 * touch the file, so an update is ReadArea, then the setters, then WriteArea with the same number.
 * BlankArea is the exception and writes the record itself.
 */
#include "areadb/area_accessors.h"

#include <algorithm>

#include "areadb/area_file.h"

namespace cdonline {
namespace {

// Gives exactly 0 or 1, so callers can compare with == 1, as the passes that look for online areas
// do.
std::int16_t GetFlag(const AreaRecord& record, int flag) {
  return TestFlagBit(record, flag) ? 1 : 0;
}

// A value other than 0 or 1 leaves the bit as it was, without a report: passing 2 neither sets nor
// clears it.
void SetFlag(AreaRecord& record, int flag, std::int16_t value) {
  if (value == 0) {
    ChangeFlagBit(record, flag, false);
  } else if (value == 1) {
    ChangeFlagBit(record, flag, true);
  }
}

std::string GetText(const AreaRecord& record, FieldSpan field) {
  return DecodeFieldText(FieldBytes(record, field));
}

void ShortenText(std::string& text, size_t longest) {
  if (text.size() > longest) text.resize(longest);
}

// The caller's own string is cut, which is why it comes by reference. The longest text is one byte
// less than the field's width: in a field 31 bytes wide, a text of 40 bytes is cut to 30, both in
// the record and in the caller's string.
void SetText(AreaRecord& record, FieldSpan field, std::string& text) {
  ShortenText(text, field.width - 1);
  EncodeFieldText(FieldBytes(record, field), text);
}

// List entries count from 1. The test is made on the signed number, before the casts to size_t
// below, where -1 would turn into a huge index.
bool IsListEntry(std::int16_t entry) {
  return entry >= 1 && entry <= static_cast<std::int16_t>(kListTextEntries);
}

}  // namespace

std::int16_t GetFlag0(const AreaRecord& record) { return GetFlag(record, kFlag0); }
std::int16_t GetCdRomFlag(const AreaRecord& record) { return GetFlag(record, kCdRomFlag); }
std::int16_t GetFlag2(const AreaRecord& record) { return GetFlag(record, kFlag2); }
std::int16_t GetOfflineFlag(const AreaRecord& record) { return GetFlag(record, kOfflineFlag); }
std::int16_t GetFlag4(const AreaRecord& record) { return GetFlag(record, kFlag4); }
void SetFlag0(AreaRecord& record, std::int16_t value) { SetFlag(record, kFlag0, value); }
void SetCdRomFlag(AreaRecord& record, std::int16_t value) { SetFlag(record, kCdRomFlag, value); }
void SetFlag2(AreaRecord& record, std::int16_t value) { SetFlag(record, kFlag2, value); }
void SetOfflineFlag(AreaRecord& record, std::int16_t value) {
  SetFlag(record, kOfflineFlag, value);
}
void SetFlag4(AreaRecord& record, std::int16_t value) { SetFlag(record, kFlag4, value); }

std::int16_t GetOfflineCdNumber(const AreaRecord& record) {
  return ReadInt16(record, kOfflineCdNumber);
}
// Stores any 16-bit value without a range check. PutCdOnline writes 0 here to take an area off its
// disc number.
void SetOfflineCdNumber(AreaRecord& record, std::int16_t value) {
  WriteInt16(record, kOfflineCdNumber, value);
}

std::string GetText0(const AreaRecord& record) { return GetText(record, kText0); }
std::string GetText1(const AreaRecord& record) { return GetText(record, kText1); }
std::string GetText2(const AreaRecord& record) { return GetText(record, kText2); }
std::string GetText3(const AreaRecord& record) { return GetText(record, kText3); }
std::string GetText4(const AreaRecord& record) { return GetText(record, kText4); }
std::string GetText5(const AreaRecord& record) { return GetText(record, kText5); }
void SetText0(AreaRecord& record, std::string& text) { SetText(record, kText0, text); }
void SetText1(AreaRecord& record, std::string& text) { SetText(record, kText1, text); }
void SetText2(AreaRecord& record, std::string& text) { SetText(record, kText2, text); }
void SetText3(AreaRecord& record, std::string& text) { SetText(record, kText3, text); }
void SetText4(AreaRecord& record, std::string& text) { SetText(record, kText4, text); }
void SetText5(AreaRecord& record, std::string& text) { SetText(record, kText5, text); }

std::string GetListText(const AreaRecord& record, std::int16_t entry) {
  // An entry outside the list reads nothing and gives an empty string.
  if (!IsListEntry(entry)) return {};
  return GetText(record, ListTextEntry(static_cast<size_t>(entry)));
}

void SetListText(AreaRecord& record, std::int16_t entry, std::string& text) {
  // This cut happens even when the entry is outside the list, so the caller's string can get
  // shorter while the record stays unchanged. For a valid entry SetText then applies the limit of
  // the field's own width.
  ShortenText(text, kLongestText);
  if (IsListEntry(entry)) SetText(record, ListTextEntry(static_cast<size_t>(entry)), text);
}

std::int16_t GetValue0(const AreaRecord& record) { return ReadInt16(record, kValue0); }
std::int16_t GetValue1(const AreaRecord& record) { return ReadInt16(record, kValue1); }
std::int16_t GetValue2(const AreaRecord& record) { return ReadInt16(record, kValue2); }
void SetValue0(AreaRecord& record, std::int16_t value) { WriteInt16(record, kValue0, value); }
void SetValue1(AreaRecord& record, std::int16_t value) { WriteInt16(record, kValue1, value); }
void SetValue2(AreaRecord& record, std::int16_t value) {
  // Other values are dropped silently, unlike in SetValue0 and SetValue1. GetValue2 has no such
  // limit and returns whatever number the record holds.
  if (value == 0 || value == 1) WriteInt16(record, kValue2, value);
}

// Goes field by field through kRecordFields, because an empty text and a zero number are written
// in different ways. A field that is added to the record has to be in that table to be blanked
// here.
void BlankRecord(AreaRecord& record) {
  for (const RecordField& field : kRecordFields) {
    // Entry numbers start at 1, as in the list accessors, so the last one is field.entries itself.
    for (size_t entry = 1; entry <= field.entries; ++entry) {
      auto bytes = FieldBytes(record, field.Entry(entry));
      // Reserved bytes are written as an empty text, not by the zero fill that numbers and flags
      // get.
      if (field.kind == FieldKind::kText || field.kind == FieldKind::kReserved) {
        EncodeFieldText(bytes, "");
      } else {
        std::fill(bytes.begin(), bytes.end(), 0);
      }
    }
  }
}

// The forms from here on see the record that AreaBuffer holds at the moment of the call. A change
// not yet saved by WriteArea is lost when ReadArea brings in another record.
std::int16_t GetFlag0() { return GetFlag0(AreaBuffer); }
std::int16_t GetCdRomFlag() { return GetCdRomFlag(AreaBuffer); }
std::int16_t GetFlag2() { return GetFlag2(AreaBuffer); }
std::int16_t GetOfflineFlag() { return GetOfflineFlag(AreaBuffer); }
std::int16_t GetFlag4() { return GetFlag4(AreaBuffer); }
void SetFlag0(std::int16_t value) { SetFlag0(AreaBuffer, value); }
void SetCdRomFlag(std::int16_t value) { SetCdRomFlag(AreaBuffer, value); }
void SetFlag2(std::int16_t value) { SetFlag2(AreaBuffer, value); }
void SetOfflineFlag(std::int16_t value) { SetOfflineFlag(AreaBuffer, value); }
void SetFlag4(std::int16_t value) { SetFlag4(AreaBuffer, value); }
std::int16_t GetOfflineCdNumber() { return GetOfflineCdNumber(AreaBuffer); }
void SetOfflineCdNumber(std::int16_t value) { SetOfflineCdNumber(AreaBuffer, value); }
std::string GetText0() { return GetText0(AreaBuffer); }
std::string GetText1() { return GetText1(AreaBuffer); }
std::string GetText2() { return GetText2(AreaBuffer); }
std::string GetText3() { return GetText3(AreaBuffer); }
std::string GetText4() { return GetText4(AreaBuffer); }
std::string GetText5() { return GetText5(AreaBuffer); }
// The reference is passed straight through, so these forms shorten the caller's string as well.
void SetText0(std::string& text) { SetText0(AreaBuffer, text); }
void SetText1(std::string& text) { SetText1(AreaBuffer, text); }
void SetText2(std::string& text) { SetText2(AreaBuffer, text); }
void SetText3(std::string& text) { SetText3(AreaBuffer, text); }
void SetText4(std::string& text) { SetText4(AreaBuffer, text); }
void SetText5(std::string& text) { SetText5(AreaBuffer, text); }
std::string GetListText(std::int16_t entry) { return GetListText(AreaBuffer, entry); }
void SetListText(std::int16_t entry, std::string& text) { SetListText(AreaBuffer, entry, text); }
std::int16_t GetValue0() { return GetValue0(AreaBuffer); }
std::int16_t GetValue1() { return GetValue1(AreaBuffer); }
std::int16_t GetValue2() { return GetValue2(AreaBuffer); }
void SetValue0(std::int16_t value) { SetValue0(AreaBuffer, value); }
void SetValue1(std::int16_t value) { SetValue1(AreaBuffer, value); }
void SetValue2(std::int16_t value) { SetValue2(AreaBuffer, value); }

void BlankArea(std::int16_t recordNumber) {
  // Record numbers start at 1; for 0 or a negative number neither AreaBuffer nor the file is
  // touched.
  if (recordNumber < 1) return;
  // Replaces whatever the caller had in AreaBuffer, which stays blank after the write.
  BlankRecord(AreaBuffer);
  WriteArea(recordNumber);
}

}  // namespace cdonline
