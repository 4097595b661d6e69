#include "areadb/area_accessors.h"

#include <algorithm>

#include "areadb/area_file.h"
#include "areadb/area_record.h"

namespace cdonline {
namespace {

std::int16_t GetFlag(int flag) { return TestFlagBit(AreaBuffer, flag) ? 1 : 0; }

void SetFlag(int flag, std::int16_t value) {
  if (value == 0) {
    ChangeFlagBit(AreaBuffer, flag, false);
  } else if (value == 1) {
    ChangeFlagBit(AreaBuffer, flag, true);
  }
}

std::string GetText(FieldSpan field) { return DecodeFieldText(FieldBytes(AreaBuffer, field)); }

void ShortenText(std::string& text, size_t longest) {
  if (text.size() > longest) text.resize(longest);
}

void SetText(FieldSpan field, std::string& text) {
  ShortenText(text, field.width - 1);
  EncodeFieldText(FieldBytes(AreaBuffer, field), text);
}

bool IsListEntry(std::int16_t entry) {
  return entry >= 1 && entry <= static_cast<std::int16_t>(kListTextEntries);
}

}  // namespace

std::int16_t GetFlag0() { return GetFlag(kFlag0); }
std::int16_t GetCdRomFlag() { return GetFlag(kCdRomFlag); }
std::int16_t GetFlag2() { return GetFlag(kFlag2); }
std::int16_t GetOfflineFlag() { return GetFlag(kOfflineFlag); }
std::int16_t GetFlag4() { return GetFlag(kFlag4); }
void SetFlag0(std::int16_t value) { SetFlag(kFlag0, value); }
void SetCdRomFlag(std::int16_t value) { SetFlag(kCdRomFlag, value); }
void SetFlag2(std::int16_t value) { SetFlag(kFlag2, value); }
void SetOfflineFlag(std::int16_t value) { SetFlag(kOfflineFlag, value); }
void SetFlag4(std::int16_t value) { SetFlag(kFlag4, value); }

std::int16_t GetOfflineCdNumber() { return ReadInt16(AreaBuffer, kOfflineCdNumber); }
void SetOfflineCdNumber(std::int16_t value) { WriteInt16(AreaBuffer, kOfflineCdNumber, value); }

std::string GetText0() { return GetText(kText0); }
std::string GetText1() { return GetText(kText1); }
std::string GetText2() { return GetText(kText2); }
std::string GetText3() { return GetText(kText3); }
std::string GetText4() { return GetText(kText4); }
std::string GetText5() { return GetText(kText5); }
void SetText0(std::string& text) { SetText(kText0, text); }
void SetText1(std::string& text) { SetText(kText1, text); }
void SetText2(std::string& text) { SetText(kText2, text); }
void SetText3(std::string& text) { SetText(kText3, text); }
void SetText4(std::string& text) { SetText(kText4, text); }
void SetText5(std::string& text) { SetText(kText5, text); }

std::string GetListText(std::int16_t entry) {
  if (!IsListEntry(entry)) return {};
  return GetText(ListTextEntry(static_cast<size_t>(entry)));
}

void SetListText(std::int16_t entry, std::string& text) {
  ShortenText(text, kLongestText);
  if (IsListEntry(entry)) SetText(ListTextEntry(static_cast<size_t>(entry)), text);
}

std::int16_t GetValue0() { return ReadInt16(AreaBuffer, kValue0); }
std::int16_t GetValue1() { return ReadInt16(AreaBuffer, kValue1); }
std::int16_t GetValue2() { return ReadInt16(AreaBuffer, kValue2); }
void SetValue0(std::int16_t value) { WriteInt16(AreaBuffer, kValue0, value); }
void SetValue1(std::int16_t value) { WriteInt16(AreaBuffer, kValue1, value); }
void SetValue2(std::int16_t value) {
  if (value == 0 || value == 1) WriteInt16(AreaBuffer, kValue2, value);
}

void BlankArea(std::int16_t recordNumber) {
  if (recordNumber < 1) return;
  for (FieldSpan text : {kText0, kText1, kText2, kText3, kText4, kText5}) {
    EncodeFieldText(FieldBytes(AreaBuffer, text), "");
  }
  for (size_t entry = 1; entry <= kListTextEntries; ++entry) {
    EncodeFieldText(FieldBytes(AreaBuffer, ListTextEntry(entry)), "");
  }
  for (FieldSpan zeroed : {kValue0, kValue1, kValue2, kFlagBits, kOfflineCdNumber}) {
    auto bytes = FieldBytes(AreaBuffer, zeroed);
    std::fill(bytes.begin(), bytes.end(), 0);
  }
  EncodeFieldText(FieldBytes(AreaBuffer, kReserved), "");
  WriteArea(recordNumber);
}

}  // namespace cdonline
