/*
 * Quotes text for a shell in the simplest form that survives being shown as a message: bare,
 * single-quoted, or $'...'. ShellWord picks the form for one word; ShellCommand joins words and
 * uses the same NeedsBash test to decide on the closing note.
 */
#include "platform/base/shell_word.h"

#include <cstdint>

#include "platform/base/message_text.h"

namespace cdonline {
namespace {

bool PlainInShell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:,+=@%").find(c) != std::string_view::npos;
}

std::string BashQuoted(std::string_view text) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string quoted = "$'";
  for (size_t i = 0; i < text.size();) {
    size_t length = ShownCharacterLength(text, i);
    if (length == 0) {
      // Both digits are written even for a small byte, since bash reads at most two after \x: byte
      // 01 followed by the character 2 becomes \x012 and reads back as those two.
      auto byte = static_cast<std::uint8_t>(text[i]);
      quoted += "\\x";
      quoted += kDigits[byte >> 4];
      quoted += kDigits[byte & 0x0F];
      ++i;
    } else if (text[i] == '\\' || text[i] == '\'') {
      quoted += '\\';
      quoted += text[i++];
    } else {
      quoted.append(text.substr(i, length));
      i += length;
    }
  }
  return quoted + "'";
}

}  // namespace

bool NeedsBash(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = ShownCharacterLength(text, i);
    if (length == 0) return true;
    i += length;
  }
  return false;
}

std::string ShellWord(std::string_view text) {
  if (NeedsBash(text)) return BashQuoted(text);
  // Empty text must not pass as plain: it becomes '', which keeps its place as an argument.
  bool plain = !text.empty();
  for (char c : text) plain = plain && PlainInShell(c);
  if (plain) return std::string(text);
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds \' and reopens them:
  // a'b becomes 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ShellCommand(std::initializer_list<std::string_view> words) {
  std::string command;
  bool forBash = false;
  for (std::string_view word : words) {
    if (!command.empty()) command += ' ';
    command += ShellWord(word);
    forBash = forBash || NeedsBash(word);
  }
  return forBash ? command + " (a command for bash)" : command;
}

}  // namespace cdonline
