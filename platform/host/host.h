// The host services a run uses, given to it as one value for the length of a scope: the
// screen and the keyboard beside the services the database work uses (HostServices: the
// files, the run's identity, the program runner and the environment). Nothing else keeps a service:
// once the scope has ended, none is left behind for a later run or test to meet.
#pragma once

#include "platform/services/host_services.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"

namespace cdonline {

struct Host : HostServices {
  Display& display;
  Keyboard& keyboard;
};

// Makes `host` the host of the run, and its services those of the run, until the scope ends,
// on every path out (a RunEnded passing through included). Scopes do not nest.
class HostScope {
 public:
  explicit HostScope(Host& host);
  ~HostScope();
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  HostServicesScope services_;
};

// The host of the scope in force. Asking outside of one is a fault of the program
// (std::logic_error).
Host& CurrentHost();

}  // namespace cdonline
