/*
 * Keeps one process-wide pointer to the host in force, set and cleared by HostScope and read
 * through CurrentHost.
 */
#include "platform/host/host.h"

#include <stdexcept>

namespace cdonline {
namespace {
Host* g_host = nullptr;
}  // namespace

HostScope::HostScope(Host& host) : services_(host) {
  // A throw here skips ~HostScope, so the outer scope's pointer stays set.
  if (g_host != nullptr) throw std::logic_error("a host scope is in force already");
  g_host = &host;
}

HostScope::~HostScope() { g_host = nullptr; }

Host& CurrentHost() {
  if (g_host == nullptr) throw std::logic_error("no host scope is in force");
  return *g_host;
}

}  // namespace cdonline
