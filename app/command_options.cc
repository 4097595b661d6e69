#include "app/command_options.h"

#include <optional>

#include "app/text_to_number.h"

namespace cdonline {
namespace {

// Sets the option `word` names; false for a word that names none.
bool TakeOption(std::string_view word, CommandOptions& options) {
  if (word == "--dry-run" || word == "-n") {
    options.run.dryRun = true;
  } else if (word == "--yes" || word == "-y") {
    options.run.yes = true;
  } else if (word == "--help" || word == "-h") {
    options.help = true;
  } else if (word == "--version") {
    options.version = true;
  } else {
    return false;
  }
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A word that an operator meant as an option: "--" and more, or "-" and a letter.
bool LooksLikeAnOption(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return word[1] == '-' || IsAsciiLetter(word[1]);
}

// Cuts the next blank-separated word off the front of `text`; empty when only blanks are left.
std::string_view NextWord(std::string_view& text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  size_t end = std::min(text.find(' '), text.size());
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// The text after the number word of `numberText`, or nothing where the number is not 1..9999.
// The number word starts where the number's conversion starts reading, past blanks, tabs and
// line feeds, and ends at the next blank.
std::optional<std::string_view> TextAfterValidNumber(std::string_view numberText) {
  std::optional<std::int16_t> number = RoundToInt16(TextToNumber(numberText));
  if (!number || *number < 1 || *number > 9999) return std::nullopt;
  numberText.remove_prefix(std::min(numberText.find_first_not_of(" \t\n"), numberText.size()));
  return numberText.substr(std::min(numberText.find(' '), numberText.size()));
}

}  // namespace

CommandOptions TakeOptions(std::string_view joined) {
  CommandOptions options;
  std::string_view rest = joined;
  for (;;) {
    std::string_view before = rest;
    std::string_view word = NextWord(rest);
    if (word == "--") break;
    if (word.empty() || !TakeOption(word, options)) {
      rest = before;
      break;
    }
  }
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  options.commandText = std::string(rest);
  size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return options;
  std::optional<std::string_view> after = TextAfterValidNumber(rest.substr(blank));
  if (!after) return options;
  for (std::string_view word = NextWord(*after); !word.empty(); word = NextWord(*after)) {
    if (word == "--") break;
    if (word.find('\t') != std::string_view::npos || TakeOption(word, options)) continue;
    if (LooksLikeAnOption(word)) {
      options.refused = std::string(word);
      break;
    }
  }
  return options;
}

}  // namespace cdonline
