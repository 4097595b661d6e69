// Code page 437: the glyph of every byte, as Unicode, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cdonline {

// The Unicode code point of the glyph that a PC shows for `byte`. NUL shows as a blank.
char32_t Cp437Glyph(std::uint8_t byte);

// Appends the glyph of `byte` to `out` in UTF-8.
void AppendCp437AsUtf8(std::uint8_t byte, std::string& out);

// The byte whose glyph is `codePoint`, if code page 437 has one.
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t codePoint);

// Appends `codePoint` to `out` in UTF-8.
void AppendUtf8(char32_t codePoint, std::string& out);

// A record's text bytes for a terminal or a log: code page 437 as UTF-8, control bytes and the
// backslash written as escapes (\x00, \\), so nothing in a record can move the cursor.
std::string VisibleText(const std::string& bytes);

}  // namespace cdonline
