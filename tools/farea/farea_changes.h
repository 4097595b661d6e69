// What changed between two versions of FAREA.DAT (the backup FAREA.006 and the file as it is
// now): each record that differs, with the fields that changed, old -> new. Fed a pair of
// records at a time, so its memory does not grow with the files.
#pragma once

#include <memory>
#include <string>

#include "areadb/area_record.h"
#include "tools/farea/farea_report.h"

namespace cdonline {

class ChangeReport {
 public:
  virtual ~ChangeReport() = default;
  // Record n of each file; null where that file has no record n.
  virtual void Add(size_t recordNumber, const AreaRecord* before, const AreaRecord* after) = 0;
  // Record n where one file or both have only part of it (the bytes each has, 0 to 4096) and
  // the two differ: a difference as much as a changed field, since the backup is not a copy.
  virtual void AddPiece(size_t recordNumber, size_t beforeBytes, size_t afterBytes) = 0;
  virtual void Finish() = 0;
  // Whether any record added so far differs.
  virtual bool Differing() const = 0;
};

enum class ChangeFormat { kText, kJson };

// `beforePath` and `afterPath` name the two files in the report.
std::unique_ptr<ChangeReport> MakeChangeReport(ChangeFormat format, const std::string& beforePath,
                                               const std::string& afterPath, ReportOutput output);

}  // namespace cdonline
