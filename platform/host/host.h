// The host services a run uses, given to it as one value for the length of a scope: the
// screen, the keyboard, the files, the program runner and the environment. Nothing else keeps
// a service: once the scope has ended, none is left behind for a later run or test to meet.
#pragma once

#include <string>
#include <vector>

#include "platform/files/dos_fs.h"
#include "platform/process/process.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"

namespace cdonline {

struct Host {
  Display& display;
  Keyboard& keyboard;
  DosFileSystem& files;
  ProgramRunner& runner;
  std::vector<std::string> environment;  // NAME=value, as the run was started with
};

// Makes `host` the host of the run until the scope ends, on every path out (a RunEnded
// passing through included). Scopes do not nest.
class HostScope {
 public:
  explicit HostScope(Host& host);
  ~HostScope();
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;
};

// The host of the scope in force. Asking outside of one is a fault of the program
// (std::logic_error).
Host& CurrentHost();

}  // namespace cdonline
