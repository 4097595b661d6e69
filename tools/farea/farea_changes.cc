/*
 * Compares records pair by pair and hands each difference to the output function as it is found,
 * as lines of text or as parts of one JSON document. Both reports take their field changes from
 * Changes, which compares decoded values and falls back to a range of bytes when those are all
 * equal. Add and AddPiece keep the count that Finish writes and Differing tests. Finish must be
 * called once, after the last record, because it writes the totals and, for JSON, closes the
 * document.
 */
#include "tools/farea/farea_changes.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/farea/farea_json.h"

namespace cdonline {
namespace {

// One changed field: its name and its value before and after, as text and as JSON.
struct FieldChange {
  std::string name;
  std::string before, after;        // for people; `after` empty for a range of bytes
  JsonValue beforeJson, afterJson;  // for scripts; `afterJson` null for a range of bytes
};

// In steps: for "\"" + text, g++ 12 at -O2 and above warns of an overlapping copy.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// Expects two records that differ, as both callers make sure: for equal ones the fallback below
// would report a range starting past the last byte. The changes come in the order of
// kRecordFields.
std::vector<FieldChange> Changes(const AreaRecord& before, const AreaRecord& after) {
  std::vector<FieldChange> changes;
  // Compares the decoded texts rather than the bytes, so a difference that decoding drops does not
  // count as a change of this field. The same decoded text then gives both forms, one for people
  // and one for scripts.
  auto text = [&](std::string name, FieldSpan span) {
    std::string old = DecodeFieldText(FieldBytes(before, span));
    std::string now = DecodeFieldText(FieldBytes(after, span));
    if (old != now) {
      changes.push_back({std::move(name), Quoted(VisibleText(old)), Quoted(VisibleText(now)),
                         JsonText(old), JsonText(now)});
    }
  };
  auto number = [&](std::string_view name, int old, int now) {
    if (old != now) {
      changes.push_back({std::string(name), std::to_string(old), std::to_string(now), old, now});
    }
  };
  for (const RecordField& field : kRecordFields) {
    switch (field.kind) {
      case FieldKind::kText:
        // Entries are numbered from 1, and each one that changed is reported under its own name.
        for (size_t entry = 1; entry <= field.entries; ++entry) {
          text(EntryName(field, entry), field.Entry(entry));
        }
        break;
      case FieldKind::kNumber:
        number(field.name, ReadInt16(before, field.Entry(1)), ReadInt16(after, field.Entry(1)));
        break;
      case FieldKind::kFlags:
        // Each named flag is compared alone and shown as 0 or 1; a bit without a name can only
        // show up in the byte range below.
        for (const NamedFlag& flag : kNamedFlags) {
          number(flag.name, TestFlagBit(before, flag.number), TestFlagBit(after, flag.number));
        }
        break;
      // Skipped even when it differs, so a change here goes unmentioned if some shown field
      // changed as well.
      case FieldKind::kReserved:
        break;
    }
  }
  if (changes.empty()) {
    // Bytes no field shows: the reserved part, unused flag bits, bytes after a text's end.
    auto first = std::mismatch(before.begin(), before.end(), after.begin()).first;
    auto offset = static_cast<size_t>(first - before.begin());
    size_t last = offset;
    // Finds the last differing byte; equal bytes in between are part of the range. Differences at
    // 10 and 14 alone give "10..14", and a single one at 10 gives "10..10".
    for (size_t i = offset; i < before.size(); ++i) {
      if (before[i] != after[i]) last = i;
    }
    std::string range = std::to_string(offset) + ".." + std::to_string(last);
    // The empty text and the null tell the reports that this is a range, with no old and new value
    // to show.
    changes.push_back({"otherBytes", range, "", range, nullptr});
  }
  return changes;
}

// Cuts at either kind of slash, since a path may be a DOS or a host one; a path with neither is
// returned whole.
std::string FileName(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

class TextChanges : public ChangeReport {
 public:
  TextChanges(std::string beforePath, std::string afterPath, ReportOutput output)
      : beforePath_(std::move(beforePath)),
        afterPath_(std::move(afterPath)),
        output_(std::move(output)) {}

  void Add(size_t recordNumber, const AreaRecord* before, const AreaRecord* after) override {
    // Counted before the test for equality, so that the totals in Finish include the records that
    // did not change. Pieces go through AddPiece and are not in these totals.
    if (before != nullptr) ++beforeRecords_;
    if (after != nullptr) ++afterRecords_;
    std::string line = "Record " + std::to_string(recordNumber) + ": ";
    if (before == nullptr || after == nullptr) {
      // The file named is the one that has the record, hence the other path than the null side.
      line += "only in " + FileName(before == nullptr ? afterPath_ : beforePath_);
    } else if (*before == *after) {
      return;
    } else {
      const char* separator = "";
      for (const FieldChange& change : Changes(*before, *after)) {
        line += separator + change.name + " " + change.before;
        // A text that became empty still gets its arrow, because its quotes make `after` two
        // characters long; only a byte range leaves it empty.
        if (!change.after.empty()) line += " -> " + change.after;
        separator = ", ";
      }
    }
    ++differing_;
    output_(line + "\n");
  }

  void AddPiece(size_t recordNumber, size_t beforeBytes, size_t afterBytes) override {
    ++differing_;
    output_("Record " + std::to_string(recordNumber) + ": not a whole record: " +
            std::to_string(beforeBytes) + " bytes in " + FileName(beforePath_) + ", " +
            std::to_string(afterBytes) + " in " + FileName(afterPath_) + "\n");
  }

  void Finish() override {
    output_(std::to_string(differing_) + (differing_ == 1 ? " record differs" : " records differ") +
            " between " + MessageText(beforePath_) + " (" + std::to_string(beforeRecords_) +
            " records) and " + MessageText(afterPath_) + " (" + std::to_string(afterRecords_) +
            " records).\n");
  }

  bool Differing() const override { return differing_ != 0; }

 private:
  std::string beforePath_, afterPath_;
  ReportOutput output_;
  size_t beforeRecords_ = 0, afterRecords_ = 0, differing_ = 0;
};

// Writes the document piece by piece instead of building it in memory. The constructor already
// writes the opening, so the output must be ready when the report is made, and the document is
// valid JSON only after Finish.
class JsonChanges : public ChangeReport {
 public:
  JsonChanges(const std::string& beforePath, const std::string& afterPath, ReportOutput output)
      : afterName_(FileName(afterPath)),
        beforeName_(FileName(beforePath)),
        output_(std::move(output)) {
    output_("{\n  \"backup\": " + JsonLine(JsonPath(beforePath)) +
            ",\n  \"database\": " + JsonLine(JsonPath(afterPath)) + ",\n  \"records\": [");
  }

  void Add(size_t recordNumber, const AreaRecord* before, const AreaRecord* after) override {
    // Returns before anything is written, so equal records leave no trace in the array and do not
    // use up the first separator.
    if (before != nullptr && after != nullptr && *before == *after) return;
    JsonValue line = {{"record", recordNumber}};
    if (before == nullptr || after == nullptr) {
      line["onlyIn"] = JsonPath(before == nullptr ? afterName_ : beforeName_);
    } else {
      JsonValue changes = JsonValue::object();
      for (FieldChange& change : Changes(*before, *after)) {
        // A changed field becomes a pair, [old, new], while a byte range stays a single string
        // such as "10..14".
        changes[change.name] =
            change.afterJson.is_null()
                ? std::move(change.beforeJson)
                : JsonValue::array({std::move(change.beforeJson), std::move(change.afterJson)});
      }
      line["changes"] = std::move(changes);
    }
    ++differing_;
    Write(line);
  }

  void AddPiece(size_t recordNumber, size_t beforeBytes, size_t afterBytes) override {
    ++differing_;
    // The outer list of pairs becomes an object and the inner list of two numbers an array:
    // {"record": 3, "bytes": [4096, 100]}.
    Write({{"record", recordNumber}, {"bytes", {beforeBytes, afterBytes}}});
  }

  void Finish() override {
    output_("\n  ],\n  \"differing\": " + std::to_string(differing_) + "\n}\n");
  }

  bool Differing() const override { return differing_ != 0; }

 private:
  void Write(const JsonValue& line) {
    // The first line gets a bare line break and later ones a comma before it, so no comma is left
    // after the last record. Without any record the array closes empty.
    output_(std::exchange(separator_, ",\n") + ("    " + JsonLine(line)));
  }

  std::string afterName_, beforeName_;
  ReportOutput output_;
  const char* separator_ = "\n";
  size_t differing_ = 0;
};

}  // namespace

std::unique_ptr<ChangeReport> MakeChangeReport(ChangeFormat format, const std::string& beforePath,
                                               const std::string& afterPath, ReportOutput output) {
  // Any format other than kJson gives the text report, which writes nothing until a difference or
  // Finish.
  if (format == ChangeFormat::kJson) {
    return std::make_unique<JsonChanges>(beforePath, afterPath, std::move(output));
  }
  return std::make_unique<TextChanges>(beforePath, afterPath, std::move(output));
}

}  // namespace cdonline
