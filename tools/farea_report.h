// What farea shows of a FAREA.DAT: a table of the records and a summary, or every field of
// every record as JSON. Pure functions of the records, so tests need no files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areadb/area_record.h"

namespace cdonline {

// A text field's bytes for a terminal: code page 437 as UTF-8, control bytes and the
// backslash written as escapes (\x00, \\), so nothing in a record can move the cursor.
std::string VisibleText(const std::string& bytes);

// The table: one row per record (those of `disc` only, when given), then the summary of the
// rows shown: each offline disc with its number of areas, and the online CD-ROM areas.
std::string AreaTable(const std::vector<AreaRecord>& records, std::optional<std::int16_t> disc);

// Every field of every record, as one JSON document (field names in doc/farea.1).
std::string AreaJson(const std::string& path, const std::vector<AreaRecord>& records,
                     std::optional<std::int16_t> disc, size_t partialRecordBytes);

}  // namespace cdonline
