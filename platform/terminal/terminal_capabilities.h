// What one terminal can do, by terminfo's capability names: its strings as its entry holds
// them, padding requests (`$<5>`) and parameters (`%p1%d`) still in them, and its boolean
// flags. LoadTerminfo (terminfo.h) fills it from the terminfo database; a test fills it by hand.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace cdonline {

struct TerminalCapabilities {
  std::map<std::string, std::string, std::less<>> strings;
  std::set<std::string, std::less<>> flags;
  // Whether padding that the entry does not mark mandatory is sent: decided from the entry's
  // flow control and the line's speed when it is loaded.
  bool normalPaddingDue = false;

  // A string capability, or null when the terminal lacks it.
  const char* String(std::string_view name) const;
  // The same as text: empty when the terminal lacks it.
  std::string Text(std::string_view name) const;
  bool Flag(std::string_view name) const;
};

}  // namespace cdonline
