// Getters and setters of the fields of a record. Each works on the record it is given; the
// forms without a record work on AreaBuffer, the driver's record. None can fail: an over-long
// text is shortened, and a value or index that a setter does not take is ignored. BlankArea
// alone also writes the record.
#pragma once

#include <cstdint>
#include <string>

#include "areadb/area_record.h"

namespace cdonline {

// Flags: 1 when set, 0 when clear. A setter clears its flag for 0, sets it for 1 and ignores
// any other value; it changes that one bit only.
std::int16_t GetFlag0(const AreaRecord& record);
std::int16_t GetCdRomFlag(const AreaRecord& record);
std::int16_t GetFlag2(const AreaRecord& record);
std::int16_t GetOfflineFlag(const AreaRecord& record);
std::int16_t GetFlag4(const AreaRecord& record);
void SetFlag0(AreaRecord& record, std::int16_t value);
void SetCdRomFlag(AreaRecord& record, std::int16_t value);
void SetFlag2(AreaRecord& record, std::int16_t value);
void SetOfflineFlag(AreaRecord& record, std::int16_t value);
void SetFlag4(AreaRecord& record, std::int16_t value);

// The disc an offline area belongs to; stored as given, with no range check.
std::int16_t GetOfflineCdNumber(const AreaRecord& record);
void SetOfflineCdNumber(AreaRecord& record, std::int16_t value);

// Text fields. A getter drops leading blanks and trailing blanks and NULs. A setter first cuts
// the caller's own text to 40 (Text0) or 80 characters, then stores it, a NUL and blanks.
std::string GetText0(const AreaRecord& record);
std::string GetText1(const AreaRecord& record);
std::string GetText2(const AreaRecord& record);
std::string GetText3(const AreaRecord& record);
std::string GetText4(const AreaRecord& record);
std::string GetText5(const AreaRecord& record);
void SetText0(AreaRecord& record, std::string& text);
void SetText1(AreaRecord& record, std::string& text);
void SetText2(AreaRecord& record, std::string& text);
void SetText3(AreaRecord& record, std::string& text);
void SetText4(AreaRecord& record, std::string& text);
void SetText5(AreaRecord& record, std::string& text);

// ListText entries 1..10. Another index reads as the empty text and stores nothing, but the
// caller's text is cut to 80 characters all the same.
std::string GetListText(const AreaRecord& record, std::int16_t entry);
void SetListText(AreaRecord& record, std::int16_t entry, std::string& text);

// Integers. SetValue2 stores only 0 and 1.
std::int16_t GetValue0(const AreaRecord& record);
std::int16_t GetValue1(const AreaRecord& record);
std::int16_t GetValue2(const AreaRecord& record);
void SetValue0(AreaRecord& record, std::int16_t value);
void SetValue1(AreaRecord& record, std::int16_t value);
void SetValue2(AreaRecord& record, std::int16_t value);

// Gives every field of the record its empty value.
void BlankRecord(AreaRecord& record);

// The same on AreaBuffer.
std::int16_t GetFlag0();
std::int16_t GetCdRomFlag();
std::int16_t GetFlag2();
std::int16_t GetOfflineFlag();
std::int16_t GetFlag4();
void SetFlag0(std::int16_t value);
void SetCdRomFlag(std::int16_t value);
void SetFlag2(std::int16_t value);
void SetOfflineFlag(std::int16_t value);
void SetFlag4(std::int16_t value);
std::int16_t GetOfflineCdNumber();
void SetOfflineCdNumber(std::int16_t value);
std::string GetText0();
std::string GetText1();
std::string GetText2();
std::string GetText3();
std::string GetText4();
std::string GetText5();
void SetText0(std::string& text);
void SetText1(std::string& text);
void SetText2(std::string& text);
void SetText3(std::string& text);
void SetText4(std::string& text);
void SetText5(std::string& text);
std::string GetListText(std::int16_t entry);
void SetListText(std::int16_t entry, std::string& text);
std::int16_t GetValue0();
std::int16_t GetValue1();
std::int16_t GetValue2();
void SetValue0(std::int16_t value);
void SetValue1(std::int16_t value);
void SetValue2(std::int16_t value);

// For n >= 1, blanks AreaBuffer (BlankRecord) and writes it as record n of the open area file,
// as WriteArea does (and fails as it does). For n < 1 nothing happens.
void BlankArea(std::int16_t recordNumber);

}  // namespace cdonline
