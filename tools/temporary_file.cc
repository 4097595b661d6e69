/*
 * Cleans up one temporary file when a signal ends the process. Noting a path fills a global buffer
 * and raises a flag, which the handler tests before unlinking. Callers hold the signals while file
 * and note change together.
 */
#include "tools/temporary_file.h"

#include <unistd.h>
#include <array>
#include <climits>
#include <cstring>

namespace cdonline {
namespace {

// Read by the signal handler, so plain data only.
std::array<char, PATH_MAX> g_path{};
volatile sig_atomic_t g_noted = 0;

constexpr std::array kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

void RemoveAndEnd(int signalNumber) {
  if (g_noted != 0) unlink(g_path.data());
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered when the handler returns, by the default action
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kEndingSignals) sigaddset(&set, signalNumber);
  return set;
}

}  // namespace

void RemoveTemporaryFileOnSignals() {
  for (int signalNumber : kEndingSignals) {
    struct sigaction current {};
    // Skipping ignored signals keeps a program started under nohup running after a hangup.
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    // Masking the whole set keeps a second ending signal from interrupting the handler.
    action.sa_mask = EndingSignals();
    sigaction(signalNumber, &action, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  sigset_t set = EndingSignals();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

// Restoring the saved mask, not unblocking the set, lets holds nest.
SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void NoteTemporaryFile(const char* path) {
  size_t length = std::strlen(path);
  // The terminating null must fit too, hence >= and length + 1.
  if (length >= g_path.size()) return;
  std::memcpy(g_path.data(), path, length + 1);
  g_noted = 1;
}

void ForgetTemporaryFile() { g_noted = 0; }

}  // namespace cdonline
