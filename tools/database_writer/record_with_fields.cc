/*
 * Builds a record from pairs of field name and text, starting blank and applying them in order, so
 * a repeated name ends with its last value. Each name is looked up among the flags first and then
 * the record's fields; a name neither takes, or a value that does not fit, ends in
 * std::invalid_argument through Refuse.
 */
#include "tools/database_writer/record_with_fields.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include "areadb/area_accessors.h"

namespace cdonline {
namespace {

[[noreturn]] void Refuse(std::string_view name, const std::string& value, const char* why) {
  throw std::invalid_argument(std::string(name) + " \"" + value + "\": " + why);
}

std::int16_t Number(std::string_view name, const std::string& value) {
  int number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character that is no digit, so 12a is caught by end, and 32768
  // parses as an int but fails the range check.
  if (error != std::errc() || end != value.data() + value.size() ||
      number < std::numeric_limits<std::int16_t>::min() ||
      number > std::numeric_limits<std::int16_t>::max()) {
    Refuse(name, value, "not a 16-bit number");
  }
  return static_cast<std::int16_t>(number);
}

bool SetFlagNamed(AreaRecord& record, const FieldValue& field) {
  for (const NamedFlag& flag : kNamedFlags) {
    if (flag.name != field.name) continue;
    if (field.value != "0" && field.value != "1") Refuse(field.name, field.value, "not 0 or 1");
    ChangeFlagBit(record, flag.number, field.value == "1");
    return true;
  }
  return false;
}

bool SetFieldNamed(AreaRecord& record, const FieldValue& field) {
  for (const RecordField& recordField : kRecordFields) {
    for (size_t entry = 1; entry <= recordField.entries; ++entry) {
      if (EntryName(recordField, entry) != field.name) continue;
      FieldSpan span = recordField.Entry(entry);
      if (recordField.kind == FieldKind::kText) {
        // The width includes the closing NUL: a width of 41 takes at most 40 characters.
        if (field.value.size() >= span.width) Refuse(field.name, field.value, "too long");
        EncodeFieldText(FieldBytes(record, span), field.value);
      } else if (recordField.kind == FieldKind::kNumber) {
        WriteInt16(record, span, Number(field.name, field.value));
      } else {
        // Other kinds cannot be set as one value; false makes the caller refuse the name.
        return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

AreaRecord RecordWithFields(const std::vector<FieldValue>& values) {
  AreaRecord record{};
  BlankRecord(record);
  for (const FieldValue& field : values) {
    if (!SetFlagNamed(record, field) && !SetFieldNamed(record, field)) {
      Refuse(field.name, field.value, "the record has no such field to set");
    }
  }
  return record;
}

}  // namespace cdonline
