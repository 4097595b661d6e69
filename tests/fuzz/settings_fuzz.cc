// Fuzzes the settings file's parser: whatever the text, no crash, and every line that is not a
// comment or blank is either taken or named among the skipped lines, never both; what is taken
// is one of the file's own names, each once, with no NUL byte.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/settings_text.h"

namespace {

bool IsSettingName(std::string_view name) {
  if (name == "COMSPEC") return true;
  return name.size() == 11 && name.starts_with("DOS_DRIVE_") && name.back() >= 'A' &&
         name.back() <= 'Z';
}

// The file's lines as the parser counts them: split at line feeds, no line after the last one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// A line that is surely a comment (a # in its first column) or blank (blanks and tabs, and a CR
// at its end), so neither taken nor skipped; and one that may be a comment or blank, once
// blanks are trimmed.
bool SurelyNothing(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#';
}
bool MaybeNothing(std::string_view line) {
  size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace cdonline;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ParsedSettings parsed = ParseSettings(text);
  std::vector<std::string_view> lines = Lines(text);

  // Each skipped line is a line of the file, named once, in the order of the file, with words.
  std::set<int> skipped;
  int last = 0;
  for (const SettingsLineSkipped& line : parsed.skipped) {
    if (line.line <= last || line.line > static_cast<int>(lines.size())) std::abort();
    if (line.why.empty()) std::abort();
    last = line.line;
    skipped.insert(line.line);
  }

  // Each entry is NAME=VALUE with a name of this file, each name once, and no NUL byte.
  std::set<std::string> names;
  for (const std::string& entry : parsed.entries) {
    size_t equals = entry.find('=');
    if (equals == std::string::npos) std::abort();
    std::string name = entry.substr(0, equals);
    if (!IsSettingName(name) || !names.insert(name).second) std::abort();
    if (entry.find('\0') != std::string::npos) std::abort();
    if (text.find(name) == std::string_view::npos) std::abort();
  }

  // Every line is taken, skipped or a comment: the lines that must be taken are at most the
  // entries, and the entries at most the lines that may be.
  size_t mustBeTaken = 0;
  size_t mayBeTaken = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    bool named = skipped.count(static_cast<int>(i + 1)) != 0;
    if (named && SurelyNothing(lines[i])) std::abort();  // a comment is never complained of
    if (named) continue;
    if (!MaybeNothing(lines[i])) ++mustBeTaken;
    if (!SurelyNothing(lines[i])) ++mayBeTaken;
  }
  if (parsed.entries.size() < mustBeTaken || parsed.entries.size() > mayBeTaken) std::abort();
  return 0;
}
