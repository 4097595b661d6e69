// What farea shows of a FAREA.DAT: a table of the records and a summary, every field of every
// record as JSON, or the disc numbers. Pure functions of the records, so tests need no files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areadb/area_record.h"
#include "platform/base/message_text.h"
#include "platform/terminal/cp437.h"  // VisibleText, the record text as reports show it

namespace cdonline {

// Whether the table and the JSON show `record`: every record, or with `disc` those whose
// offline disc number it is.
bool Shown(const AreaRecord& record, std::optional<std::int16_t> disc);

// Where a report's text goes, piece by piece.
using ReportOutput = std::function<void(const std::string&)>;

// A report written as the records arrive, so its memory does not grow with the file.
class AreaReport {
 public:
  virtual ~AreaReport() = default;
  // Each record in turn, numbered from 1.
  virtual void Add(size_t recordNumber, const AreaRecord& record) = 0;
  // After the last record.
  virtual void Finish() = 0;
};

// The table: one row per record (those of `disc` only, when given), then the summary of the
// whole database, whichever rows were shown: the rows shown (with `disc`, of how many), each
// offline disc with its number of areas, and the online CD-ROM areas (the first
// kListedOnlineAreas of them by number, then how many more).
inline constexpr size_t kListedOnlineAreas = 100;
std::unique_ptr<AreaReport> TableReport(std::optional<std::int16_t> disc, ReportOutput output);

// Every field of every record, as one JSON document (field names in doc/farea.1).
std::unique_ptr<AreaReport> JsonReport(const std::string& path, std::optional<std::int16_t> disc,
                                       size_t partialRecordBytes, ReportOutput output);

// The disc numbers that cdonline can be asked for (the offline disc numbers 1..9999 of the
// records), in order, one a line.
std::unique_ptr<AreaReport> DiscsReport(ReportOutput output);

// The whole table of records in memory.
std::string AreaTable(const std::vector<AreaRecord>& records, std::optional<std::int16_t> disc);

}  // namespace cdonline
