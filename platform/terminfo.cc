#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

namespace cdonline {

bool LoadTerminfo(int fd) {
  int status = 0;
  return setupterm(nullptr, fd, &status) == OK && status == 1;
}

const char* TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

bool TerminfoFlag(const char* name) { return tigetflag(name) > 0; }

std::string TerminfoText(const char* name) {
  const char* value = TerminfoString(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string TerminfoParameterised(const char* name, int first, int second) {
  const char* format = TerminfoString(name);
  if (format == nullptr) return {};
  const char* filled = tiparm(format, first, second);
  return filled == nullptr ? std::string() : std::string(filled);
}

}  // namespace cdonline
