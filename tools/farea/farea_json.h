// farea's JSON: documents built as nlohmann::ordered_json, so keys keep the order they were
// put in, and written with a record or a change to a line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace cdonline {

using JsonValue = nlohmann::ordered_json;

// A text field's bytes as a JSON string: ASCII as itself, control bytes as \u00XX, the rest as
// its code page 437 character. Always UTF-8, whatever the record holds.
JsonValue JsonText(const std::string& bytes);

// A host path as a JSON string: as itself where it is UTF-8 (controls as \uXXXX), else with
// its stray bytes written as \xNN text (MessageText).
JsonValue JsonPath(const std::string& path);

// `value` on one line: ": " after each key, ", " between members and elements, and every
// control character (C0, DEL, C1, bidirectional) as \uXXXX, none as a short escape like \n.
std::string JsonLine(const JsonValue& value);

}  // namespace cdonline
