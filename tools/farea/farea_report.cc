/*
 * Turns area records into text as they arrive: a table with a summary, a JSON document, or a
 * sorted list of disc numbers. The table and JSON reports write their opening text while they are
 * constructed, so the output must be usable by then. Add then takes the records one at a time, and
 * Finish writes what can only be known or closed after the last one. Between calls a report holds
 * counts, disc numbers or a capped list of record numbers, not the records themselves. WholeReport
 * runs the same sequence over a vector and gathers the text in a string.
 */
#include "tools/farea/farea_report.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "areadb/area_accessors.h"
#include "platform/terminal/cp437.h"
#include "tools/farea/farea_json.h"

namespace cdonline {
namespace {

// Text longer than `width` comes back whole, never cut, so a seven-digit record number pushes its
// row out of line. The early return also keeps the unsigned subtraction below from wrapping.
std::string Padded(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text;
  std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

// Compares the number alone; the offline flag is not consulted.
bool Shown(const AreaRecord& record, std::optional<std::int16_t> disc) {
  return !disc || GetOfflineCdNumber(record) == *disc;
}

namespace {

// The named flags without a column of their own, each as its number when set.
std::string FlagsColumn(const AreaRecord& record) {
  std::string flags;
  // An unset flag gives a dash, so each flag keeps its place in the column. '0' + number is a
  // single digit only for flag numbers 0 to 9.
  for (const NamedFlag& flag : kNamedFlags) {
    if (flag.number == kCdRomFlag || flag.number == kOfflineFlag) continue;
    flags += TestFlagBit(record, flag.number) ? static_cast<char>('0' + flag.number) : '-';
  }
  return flags;
}

class Table : public AreaReport {
 public:
  Table(std::optional<std::int16_t> disc, ReportOutput output)
      : disc_(disc), output_(std::move(output)) {
    // Written on construction, so the header appears even when no record follows. Its spacing
    // matches the widths Add pads to: 6, 6, 7, 5 and 5, with two blanks between columns.
    output_("Record  CD-ROM  Offline   Disc  Flags  Name\n");
  }

  void Add(size_t recordNumber, const AreaRecord& record) override {
    bool cdRom = GetCdRomFlag(record) == 1;
    bool offline = GetOfflineFlag(record) == 1;
    std::int16_t number = GetOfflineCdNumber(record);
    // The summary is of the whole database, whichever rows are shown: what cdonline meets.
    ++total_;
    // Negative numbers count too, and so do records whose offline flag is clear.
    if (number != 0) ++offlineDiscs_[number];
    if (cdRom && !offline) {
      if (online_.size() < kListedOnlineAreas) online_.push_back(recordNumber);
      ++onlineCount_;
    }
    // Has to stay below the counting: returning earlier would reduce the summary to the chosen
    // disc.
    if (!Shown(record, disc_)) return;
    ++shown_;
    output_(Padded(std::to_string(recordNumber), 6, true) + "  " + Padded(cdRom ? "yes" : "no", 6) +
            "  " + Padded(offline ? "yes" : "no", 7) + "  " +
            Padded(std::to_string(number), 5, true) + "  " + Padded(FlagsColumn(record), 5) + "  " +
            VisibleText(GetText0(record)) + "\n");
  }

  void Finish() override {
    // In steps: for "\n" + text, g++ 12 at -O2 and above warns of an overlapping copy.
    std::string out = "\n";
    // With disc 12 and 3 of 250 records matching: "3 areas shown (disc 12 only); the lines below
    // are of the whole database (250 areas)."
    out += Plural(shown_, "area");
    out += " shown";
    if (disc_) {
      out += " (disc ";
      out += std::to_string(*disc_);
      out += " only); the lines below are of the whole database (";
      out += Plural(total_, "area");
      out += ")";
    }
    out += ".\n";
    out += "Offline discs:";
    if (offlineDiscs_.empty()) out += " none";
    out += "\n";
    for (const auto& [number, count] : offlineDiscs_) {
      out += "  disc " + std::to_string(number) + ": " + Plural(count, "area") + "\n";
    }
    out += "Online CD-ROM areas: ";
    if (onlineCount_ == 0) {
      out += "none";
    } else {
      // 103 online areas give "103 (records", the first 100 numbers, then " and 3 more)".
      out += std::to_string(onlineCount_) + (onlineCount_ == 1 ? " (record" : " (records");
      for (size_t i = 0; i < online_.size(); ++i) {
        out += (i == 0 ? " " : ", ") + std::to_string(online_[i]);
      }
      if (onlineCount_ > online_.size()) {
        out += " and " + std::to_string(onlineCount_ - online_.size()) + " more";
      }
      out += ")";
    }
    output_(out + "\n");
  }

 private:
  std::optional<std::int16_t> disc_;
  ReportOutput output_;
  size_t shown_ = 0;
  size_t total_ = 0;
  std::map<std::int16_t, size_t> offlineDiscs_;  // at most 65535 entries
  std::vector<size_t> online_;
  size_t onlineCount_ = 0;
};

// A text field as a JSON string; a list of them as an array.
JsonValue FieldText(const AreaRecord& record, const RecordField& field) {
  auto text = [&](size_t entry) {
    return JsonText(DecodeFieldText(FieldBytes(record, field.Entry(entry))));
  };
  // A field of one entry becomes a plain string, not an array of one. Entries are numbered from 1.
  if (field.entries == 1) return text(1);
  JsonValue list = JsonValue::array();
  for (size_t entry = 1; entry <= field.entries; ++entry) list.push_back(text(entry));
  return list;
}

class Json : public AreaReport {
 public:
  Json(const std::string& path, std::optional<std::int16_t> disc, size_t partialRecordBytes,
       ReportOutput output)
      : disc_(disc), output_(std::move(output)) {
    // The object and its array stay open until Finish, so the output is complete JSON only after
    // that call.
    output_("{\n  \"path\": " + JsonLine(JsonPath(path)) + ",\n  \"partialRecordBytes\": " +
            std::to_string(partialRecordBytes) + ",\n  \"records\": [");
  }

  void Add(size_t recordNumber, const AreaRecord& record) override {
    if (!Shown(record, disc_)) return;
    JsonValue line = {{"record", recordNumber}};
    // Members keep the order of kRecordFields, after the record number. The flags field is spread
    // into one 0 or 1 member per named flag, and reserved fields are left out.
    for (const RecordField& recordField : kRecordFields) {
      switch (recordField.kind) {
        case FieldKind::kText:
          line[std::string(recordField.name)] = FieldText(record, recordField);
          break;
        case FieldKind::kNumber:
          line[std::string(recordField.name)] = ReadInt16(record, recordField.Entry(1));
          break;
        case FieldKind::kFlags:
          for (const NamedFlag& flag : kNamedFlags) {
            line[std::string(flag.name)] = TestFlagBit(record, flag.number) ? 1 : 0;
          }
          break;
        case FieldKind::kReserved:
          break;
      }
    }
    // The separator goes before a record: "\n" for the first, ",\n" for the rest, so no comma
    // follows the last one.
    output_(std::exchange(separator_, ",\n") + ("    " + JsonLine(line)));
  }

  void Finish() override { output_("\n  ]\n}\n"); }

 private:
  std::optional<std::int16_t> disc_;
  ReportOutput output_;
  const char* separator_ = "\n";
};

std::string WholeReport(const std::vector<AreaRecord>& records,
                        const std::function<std::unique_ptr<AreaReport>(ReportOutput)>& make) {
  std::string out;
  // The report writes into `out` by reference, possibly already inside make(), so `out` has to be
  // declared first and outlive it.
  std::unique_ptr<AreaReport> report = make([&out](const std::string& text) { out += text; });
  for (size_t i = 0; i < records.size(); ++i) report->Add(i + 1, records[i]);
  report->Finish();
  return out;
}

}  // namespace

// The set prints a number shared by several records once and in rising order, which is why nothing
// is written before Finish.
std::unique_ptr<AreaReport> DiscsReport(ReportOutput output) {
  class Discs : public AreaReport {
   public:
    explicit Discs(ReportOutput output) : output_(std::move(output)) {}
    void Add(size_t, const AreaRecord& record) override {
      std::int16_t number = GetOfflineCdNumber(record);
      if (number >= 1 && number <= 9999) discs_.insert(number);
    }
    void Finish() override {
      for (std::int16_t number : discs_) output_(std::to_string(number) + "\n");
    }

   private:
    ReportOutput output_;
    std::set<std::int16_t> discs_;  // at most 9999
  };
  return std::make_unique<Discs>(std::move(output));
}

std::unique_ptr<AreaReport> TableReport(std::optional<std::int16_t> disc, ReportOutput output) {
  return std::make_unique<Table>(disc, std::move(output));
}

std::unique_ptr<AreaReport> JsonReport(const std::string& path, std::optional<std::int16_t> disc,
                                       size_t partialRecordBytes, ReportOutput output) {
  return std::make_unique<Json>(path, disc, partialRecordBytes, std::move(output));
}

std::string AreaTable(const std::vector<AreaRecord>& records, std::optional<std::int16_t> disc) {
  return WholeReport(records, [disc](ReportOutput output) { return TableReport(disc, output); });
}

}  // namespace cdonline
