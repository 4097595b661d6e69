#include "tools/database_writer/record_with_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace cdonline {
namespace {

// The empty record, written out by hand: every text field and the reserved bytes a NUL and
// blanks, the numbers and flags zero.
AreaRecord EmptyRecord() {
  AreaRecord record;
  record.fill(' ');
  for (size_t offset : std::initializer_list<size_t>{0, 41, 122, 203, 284, 365, 446, 527, 608, 689,
                                                     770, 851, 932, 1013, 1094, 1175, 1274}) {
    record[offset] = 0;
  }
  std::fill(record.begin() + 1256, record.begin() + 1274, 0);
  return record;
}

TEST(RecordWithFields, SetsTheNamedFieldsOfAnEmptyRecord) {
  AreaRecord expected = EmptyRecord();
  expected[1262] = 0x0A;  // cdRomFlag, offlineFlag
  expected[1272] = 0x0F;  // offlineCdNumber 9999
  expected[1273] = 0x27;
  expected[1258] = 0xFF;  // value1 -1
  expected[1259] = 0xFF;
  std::copy_n("Area\0", 5, expected.begin());          // text0
  std::copy_n("tenth\0", 6, expected.begin() + 1175);  // listText10
  std::string longest(40, 'x');
  AreaRecord made = RecordWithFields({{"cdRomFlag", "1"},
                                      {"offlineFlag", "1"},
                                      {"flag0", "0"},
                                      {"offlineCdNumber", "9999"},
                                      {"value1", "-1"},
                                      {"text0", "Area"},
                                      {"listText10", "tenth"}});
  EXPECT_EQ(made, expected);
  std::copy_n(longest.begin(), 40, expected.begin());
  expected[40] = 0;
  EXPECT_EQ(RecordWithFields({{"cdRomFlag", "1"},
                              {"offlineFlag", "1"},
                              {"offlineCdNumber", "9999"},
                              {"value1", "-1"},
                              {"text0", longest},
                              {"listText10", "tenth"}}),
            expected)
      << "40 characters fill text0 with its NUL last";
  EXPECT_EQ(RecordWithFields({}), EmptyRecord());
}

TEST(RecordWithFields, RefusesWhatTheRecordCannotHold) {
  const FieldValue refused[] = {
      {"text9", "x"},                   // no such field
      {"listText", "x"},                // the list, not an entry
      {"listText11", "x"},              // past the last entry
      {"flagBits", "0"},                // not settable as one value
      {"reserved", ""},                 //
      {"text0", std::string(41, 'x')},  // longer than the field holds
      {"value0", "32768"},              // more than 16 bits
      {"value0", "12a"},                // not a number
      {"value0", ""},                   //
      {"cdRomFlag", "2"},               // a flag is 0 or 1
  };
  for (const FieldValue& value : refused) {
    EXPECT_THROW(RecordWithFields({value}), std::invalid_argument)
        << value.name << " " << value.value;
  }
}

}  // namespace
}  // namespace cdonline
