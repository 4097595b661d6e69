#include "tools/farea/farea_json.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/message_text.h"
#include "platform/base/utf8.h"
#include "platform/terminal/cp437.h"

namespace cdonline {
namespace {

void AppendUnicodeEscape(char32_t codePoint, std::string& out) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
  out += escape;
}

// nlohmann writes \b \t \n \f \r as short escapes and DEL, C1 and the bidirectional controls
// as themselves; farea writes each of them as \uXXXX, the one form a reader of any JSON
// library, and a terminal showing the document, takes the same way.
std::string ControlsAsUnicodeEscapes(const std::string& dumped) {
  static constexpr struct {
    char letter;
    char32_t codePoint;
  } kShortEscapes[] = {{'b', 0x08}, {'t', 0x09}, {'n', 0x0A}, {'f', 0x0C}, {'r', 0x0D}};
  std::string out;
  for (size_t i = 0; i < dumped.size();) {
    if (dumped[i] == '\\' && i + 1 < dumped.size()) {
      bool shortEscape = false;
      for (const auto& escape : kShortEscapes) {
        if (dumped[i + 1] == escape.letter) {
          AppendUnicodeEscape(escape.codePoint, out);
          shortEscape = true;
        }
      }
      if (!shortEscape) out.append(dumped, i, 2);
      i += 2;
      continue;
    }
    Utf8Character character = DecodeUtf8(std::string_view(dumped).substr(i));
    // Not UTF-8 is never written: every string put in is.
    size_t length = character.form == Utf8Form::kCharacter ? character.length : 1;
    if (character.form == Utf8Form::kCharacter && IsControlCharacter(character.codePoint)) {
      AppendUnicodeEscape(character.codePoint, out);
    } else {
      out.append(dumped, i, length);
    }
    i += length;
  }
  return out;
}

void AppendLine(const JsonValue& value, std::string& out) {
  if (value.is_object()) {
    out += '{';
    const char* separator = "";
    for (const auto& [key, member] : value.items()) {
      out += separator;
      AppendLine(JsonValue(key), out);
      out += ": ";
      AppendLine(member, out);
      separator = ", ";
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    const char* separator = "";
    for (const JsonValue& element : value) {
      out += separator;
      AppendLine(element, out);
      separator = ", ";
    }
    out += ']';
  } else {
    // Every string put in is UTF-8 (JsonText, JsonPath, names of fields), so nothing is
    // replaced; the handler is there so that no byte can make the report throw.
    out += ControlsAsUnicodeEscapes(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }
}

}  // namespace

JsonValue JsonText(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x7F) {
      text += c;
    } else {
      AppendCp437AsUtf8(byte, text);
    }
  }
  return text;
}

JsonValue JsonPath(const std::string& path) {
  // A name that is not UTF-8 cannot be given as itself: it is given with its stray bytes
  // written as \xNN text.
  return IsUtf8(path) ? path : MessageText(path);
}

std::string JsonLine(const JsonValue& value) {
  std::string out;
  AppendLine(value, out);
  return out;
}

}  // namespace cdonline
