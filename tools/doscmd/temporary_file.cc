#include "tools/doscmd/temporary_file.h"

#include <unistd.h>
#include <array>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/base/signals.h"

namespace cdonline {
namespace {

// Read by the signal handler, so plain data only.
std::array<char, PATH_MAX> g_path{};
volatile sig_atomic_t g_noted = 0;

// Installed once only: the signal raised again ends the program by its default action when
// the handler returns.
void RemoveAndEnd(int signalNumber) {
  if (g_noted != 0) unlink(g_path.data());
  raise(signalNumber);
}

}  // namespace

void RemoveTemporaryFileOnSignals() { CatchEndingSignals(RemoveAndEnd); }

void NoteTemporaryFile(const char* path) {
  size_t length = std::strlen(path);
  if (length >= g_path.size()) return;
  std::memcpy(g_path.data(), path, length + 1);
  g_noted = 1;
}

void ForgetTemporaryFile() { g_noted = 0; }

}  // namespace cdonline
