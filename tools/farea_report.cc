/*
 * Builds the table and the JSON document as whole strings from records already in memory. Both
 * walk the vector, skip records of other discs, copy each remaining one into AreaBuffer and read
 * it through getters that take no record. That buffer is shared state: a call overwrites it, and
 * two calls must not overlap. The JSON is put together by hand, so the quoting and commas here are
 * what keep it valid.
 */
#include "tools/farea_report.h"

#include <cstdio>
#include <map>

#include "areadb/area_accessors.h"
#include "platform/cp437.h"

namespace cdonline {
namespace {

std::string Hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

// Each byte of a text as JSON: ASCII as itself, control bytes as \u00XX, the rest as its code
// page 437 glyph.
std::string JsonString(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    // With a signed char, 0x82 would be negative, fall below 0x20 and be escaped as a control
    // byte.
    auto byte = static_cast<std::uint8_t>(c);
    // Tested ahead of the ranges: both characters are printable ASCII and would otherwise pass
    // unescaped, a quote ending the string early.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00" + Hex(byte);
    } else if (byte < 0x7F) {
      out += c;
    } else {
      AppendCp437AsUtf8(byte, out);
    }
  }
  return out + "\"";
}

std::string Padded(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text;
  std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// Reads the number from the record itself and not through AreaBuffer, so a record can be skipped
// before it is copied there.
bool Shown(const AreaRecord& record, std::optional<std::int16_t> disc) {
  return !disc || ReadInt16(record, kOfflineCdNumber) == *disc;
}

std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

std::string VisibleText(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x" + Hex(byte);
    } else if (c == '\\') {
      // Doubled to keep escapes unambiguous: the byte 0x1B gives \x1b, while a record holding
      // those four characters gives \\x1b.
      out += "\\\\";
    } else {
      AppendCp437AsUtf8(byte, out);
    }
  }
  return out;
}

std::string AreaTable(const std::vector<AreaRecord>& records, std::optional<std::int16_t> disc) {
  std::string out = "Record  CD-ROM  Offline   Disc  Flags  Name\n";
  std::map<std::int16_t, size_t> offlineDiscs;
  std::vector<size_t> online;
  size_t shown = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    // Skips ahead of all counting, so the summary too covers just the chosen disc: with a filter
    // of 12, the offline list holds disc 12 or nothing.
    if (!Shown(records[i], disc)) continue;
    ++shown;
    // Must come before the getters below, which take no record. The last record shown is still in
    // the buffer on return.
    AreaBuffer = records[i];
    bool cdRom = GetCdRomFlag() == 1;
    bool offline = GetOfflineFlag() == 1;
    std::int16_t number = GetOfflineCdNumber();
    std::string flags = std::string(GetFlag0() == 1 ? "0" : "-") + (GetFlag2() == 1 ? "2" : "-") +
                        (GetFlag4() == 1 ? "4" : "-");
    out += Padded(std::to_string(i + 1), 6, true) + "  " + Padded(cdRom ? "yes" : "no", 6) + "  " +
           Padded(offline ? "yes" : "no", 7) + "  " + Padded(std::to_string(number), 5, true) +
           "  " + Padded(flags, 5) + "  " + VisibleText(GetText0()) + "\n";
    // Zero stands for no disc and is left out; a new number starts from a count of 0 in the map.
    if (number != 0) ++offlineDiscs[number];
    // Keeps the number from 1 that the Record column shows, not the index.
    if (cdRom && !offline) online.push_back(i + 1);
  }
  out += "\n" + Plural(shown, "area") + " shown.\n";
  out += "Offline discs:";
  if (offlineDiscs.empty()) out += " none";
  out += "\n";
  for (const auto& [number, count] : offlineDiscs) {
    out += "  disc " + std::to_string(number) + ": " + Plural(count, "area") + "\n";
  }
  out += "Online CD-ROM areas: ";
  if (online.empty()) {
    out += "none";
  } else {
    out += std::to_string(online.size()) + (online.size() == 1 ? " (record" : " (records");
    for (size_t i = 0; i < online.size(); ++i) {
      out += (i == 0 ? " " : ", ") + std::to_string(online[i]);
    }
    out += ")";
  }
  out += "\n";
  return out;
}

std::string AreaJson(const std::string& path, const std::vector<AreaRecord>& records,
                     std::optional<std::int16_t> disc, size_t partialRecordBytes) {
  std::string out = "{\n  \"path\": " + JsonString(path) +
                    ",\n  \"partialRecordBytes\": " + std::to_string(partialRecordBytes) +
                    ",\n  \"records\": [";
  // Changes to a comma only after a record is written, so records skipped by the filter leave no
  // gap or stray comma.
  const char* separator = "\n";
  for (size_t i = 0; i < records.size(); ++i) {
    if (!Shown(records[i], disc)) continue;
    AreaBuffer = records[i];
    // The comma goes in front, which works because "record" has been written first. `value` must
    // be finished JSON: texts arrive quoted by JsonString, numbers bare.
    auto field = [&out](const char* name, const std::string& value) {
      out += ", \"" + std::string(name) + "\": " + value;
    };
    out += separator;
    separator = ",\n";
    out += "    {\"record\": " + std::to_string(i + 1);
    field("text0", JsonString(GetText0()));
    field("text1", JsonString(GetText1()));
    field("text2", JsonString(GetText2()));
    field("text3", JsonString(GetText3()));
    field("text4", JsonString(GetText4()));
    field("text5", JsonString(GetText5()));
    std::string list = "[";
    // Entries count from 1. All ten are written, empty ones too, so a reader can rely on the
    // position in the array.
    for (std::int16_t entry = 1; entry <= 10; ++entry) {
      list += (entry > 1 ? ", " : "") + JsonString(GetListText(entry));
    }
    field("listText", list + "]");
    field("value0", std::to_string(GetValue0()));
    field("value1", std::to_string(GetValue1()));
    field("value2", std::to_string(GetValue2()));
    field("flag0", std::to_string(GetFlag0()));
    field("cdRomFlag", std::to_string(GetCdRomFlag()));
    field("flag2", std::to_string(GetFlag2()));
    field("offlineFlag", std::to_string(GetOfflineFlag()));
    field("flag4", std::to_string(GetFlag4()));
    field("offlineCdNumber", std::to_string(GetOfflineCdNumber()));
    out += "}";
  }
  // With no record shown this still closes an empty array, so the document stays well formed.
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace cdonline
