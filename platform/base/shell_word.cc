/*
 * Turns text into one shell word, passing it unchanged only when every character is on a short
 * list of plain ones.
 */
#include "platform/base/shell_word.h"

namespace cdonline {
namespace {

bool PlainInShell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:,+=@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellWord(std::string_view text) {
  // Empty text counts as not plain: it becomes '', where nothing would lose the argument.
  bool plain = !text.empty();
  for (char c : text) plain = plain && PlainInShell(c);
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace cdonline
