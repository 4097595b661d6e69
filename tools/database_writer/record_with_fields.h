// Records for the programs that write example and benchmark databases, built from field names
// and values, so that they take the layout from the record's table of fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "areadb/area_record.h"

namespace cdonline {

// A field by its name in kRecordFields (a list entry as EntryName gives it) or kNamedFlags,
// and its value: the text of a text field, the decimal number of a number field, 0 or 1 for
// a flag.
struct FieldValue {
  std::string_view name;
  std::string value;
};

// A blank record (BlankRecord) with the fields given set, in order. Throws
// std::invalid_argument, saying why, for a name the record has no settable field of, a text
// longer than its field holds, a number outside 16 bits, or a flag other than 0 and 1.
AreaRecord RecordWithFields(const std::vector<FieldValue>& values);

}  // namespace cdonline
