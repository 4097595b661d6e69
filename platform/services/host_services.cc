/*
 * Holds one pointer for the whole process, which the scope's constructor sets and its destructor
 * clears.
 */
#include "platform/services/host_services.h"

#include <stdexcept>

namespace cdonline {
namespace {
HostServices* g_services = nullptr;
}  // namespace

HostServicesScope::HostServicesScope(HostServices& services) {
  // Throwing here leaves the outer scope in force: no destructor runs for an object whose
  // constructor threw.
  if (g_services != nullptr) throw std::logic_error("a host scope is in force already");
  g_services = &services;
}

HostServicesScope::~HostServicesScope() { g_services = nullptr; }

HostServices& CurrentServices() {
  if (g_services == nullptr) throw std::logic_error("no host scope is in force");
  return *g_services;
}

}  // namespace cdonline
