/*
 * Turns settings text into NAME=VALUE entries and a list of skipped lines with reasons, keeping no
 * state between calls. The loop in ParseSettings judges a line by its bytes, then by its name,
 * then passes what follows the = to ValueOf, which picks one of three readers by the first
 * character. A reader hands back a value or a reason, and a reason skips that line alone, so later
 * lines still count.
 */
#include "platform/files/settings_text.h"

#include <cstdint>
#include <optional>

#include "platform/files/environment.h"

namespace cdonline {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The size test pins a drive's name to 11 characters, so DOS_DRIVE_ alone and DOS_DRIVE_CD fail;
// case counts, so DOS_DRIVE_c fails too.
bool IsSettingName(std::string_view name) {
  constexpr std::string_view kDrive = "DOS_DRIVE_";
  if (name == "COMSPEC") return true;
  return name.size() == kDrive.size() + 1 && name.substr(0, kDrive.size()) == kDrive &&
         name.back() >= 'A' && name.back() <= 'Z';
}

// Why the line cannot be a setting for the bytes it holds, or empty.
std::string WhyNotForItsBytes(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return "it holds a NUL byte";
  if (line.find('\r') != std::string_view::npos) {
    return "it holds a CR that does not end the line (a line ends with LF or CR LF)";
  }
  for (char c : line) {
    // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and pass
    // for a control byte.
    auto byte = static_cast<std::uint8_t>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      constexpr char kDigits[] = "0123456789abcdef";
      return std::string("it holds the control byte \\x") + kDigits[byte >> 4] +
             kDigits[byte & 0x0F];
    }
  }
  return {};
}

// The value of a setting as the text after its = gives it (trimmed), or why it gives none.
struct Value {
  // Test whether this is set, not its text: NAME= gives an empty string, which is a value.
  std::optional<std::string> value;
  std::string why;
};

Value InDoubleQuotes(std::string_view text) {
  std::string value;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      if (i + 1 != text.size()) {
        return {{}, "text follows the closing quote of the value: a value is one quoted string"};
      }
      return {value, {}};
    }
    if (c == '$' || c == '`') {
      return {{},
              std::string("a ") + c +
                  " inside double quotes, which a shell would expand and this " +
                  "file does not: write \\" + c + " for a " + c};
    }
    // Only these four lose their backslash, and the escaped character skips the tests above, so \"
    // does not close the value. Thus "C:\" counts as unclosed and must be written "C:\\", while
    // the backslash in "C:\DOS" stays.
    if (c == '\\' && i + 1 < text.size() &&
        std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
      c = text[++i];
    }
    value += c;
  }
  return {{}, "the double quote that opens the value is not closed on its line"};
}

Value InSingleQuotes(std::string_view text) {
  // From 1, past the opening quote: for 'a b' close is 4 and the value has 3 characters; for '' it
  // is 1 and the value is empty.
  size_t close = text.find('\'', 1);
  if (close == std::string_view::npos) {
    return {{}, "the single quote that opens the value is not closed on its line"};
  }
  if (close + 1 != text.size()) {
    return {{}, "text follows the closing quote of the value: a value is one quoted string"};
  }
  return {std::string(text.substr(1, close - 1)), {}};
}

Value AsItStands(std::string_view text) {
  if (text.find_first_of(kBlanks) != std::string_view::npos) {
    return {{}, "the value holds a blank outside quotes, where a shell would end it: quote it"};
  }
  size_t special = text.find_first_of("\"'\\$`;&|<>()");
  if (special != std::string_view::npos) {
    return {{},
            std::string("the value holds ") + text[special] +
                " outside quotes, which a shell reads as more than itself: quote the value"};
  }
  if (!text.empty() && text.front() == '~') {
    return {{}, "the value starts with ~, which a shell reads as a home directory: quote it"};
  }
  return {std::string(text), {}};
}

Value ValueOf(std::string_view text) {
  if (!text.empty() && text.front() == '"') return InDoubleQuotes(text);
  if (!text.empty() && text.front() == '\'') return InSingleQuotes(text);
  return AsItStands(text);
}

// A blank must follow the word, so exportX=1 goes on to be judged by its name.
bool StartsWithExport(std::string_view line) {
  constexpr std::string_view kExport = "export";
  return line.size() > kExport.size() && line.substr(0, kExport.size()) == kExport &&
         kBlanks.find(line[kExport.size()]) != std::string_view::npos;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings settings;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // One CR only, and before the byte check, which reports a CR still left.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto skip = [&](std::string why, std::string name = {}) {
      settings.skipped.push_back({number, std::move(why), std::move(name)});
    };
    // Found here but reported only after the comment test, so a control byte in a comment is
    // passed over.
    std::string whyNot = WhyNotForItsBytes(line);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    if (!whyNot.empty()) {
      skip(whyNot);
      continue;
    }
    if (StartsWithExport(line)) {
      skip("it starts with export, a shell command: a line of this file is NAME=VALUE alone");
      continue;
    }
    size_t equals = line.find('=');
    // Without an = the count is 0, so the name is empty and the line is skipped below; past that,
    // equals is a real position.
    std::string_view name = Trimmed(line.substr(0, equals == std::string_view::npos ? 0 : equals));
    if (name.empty()) {
      skip("not NAME=VALUE");
      continue;
    }
    std::string shownName(name);
    if (name.find_first_of(kBlanks) != std::string_view::npos) {
      skip("the name \"" + shownName + "\" holds a blank: a name is one word, as DOS_DRIVE_C");
      continue;
    }
    if (!IsSettingName(name)) {
      skip(shownName +
           " is not a setting of this file (only COMSPEC and DOS_DRIVE_A to DOS_DRIVE_Z are)");
      continue;
    }
    // Cut at the first =, so COMSPEC=a=b gives a=b.
    Value value = ValueOf(Trimmed(line.substr(equals + 1)));
    // Only accepted lines count as given: after a COMSPEC with a refused value, a later good one
    // is taken.
    if (!value.value) {
      skip(value.why, shownName);
    } else if (LookUpEntry(settings.entries, name) != nullptr) {
      skip(shownName + " is given again; the first value stands", shownName);
    } else {
      settings.entries.push_back(shownName + "=" + *value.value);
    }
  }
  return settings;
}

}  // namespace cdonline
