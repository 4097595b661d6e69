/*
 * Looks up capabilities by name, with absence told as null, empty text or false.
 */
#include "platform/terminal/terminal_capabilities.h"

namespace cdonline {

// The pointer is into the map's own string, so it lasts only while that entry stays unchanged.
const char* TerminalCapabilities::String(std::string_view name) const {
  auto found = strings.find(name);
  return found == strings.end() ? nullptr : found->second.c_str();
}

std::string TerminalCapabilities::Text(std::string_view name) const {
  const char* value = String(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool TerminalCapabilities::Flag(std::string_view name) const { return flags.contains(name); }

}  // namespace cdonline
