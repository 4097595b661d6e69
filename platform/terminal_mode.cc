#include "platform/terminal_mode.h"

#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <csignal>

#include "platform/fd_io.h"

namespace cdonline {
namespace {

// Read by the signal handler, so plain data only.
int g_fd = -1;
bool g_raw = false;
termios g_saved{};
termios g_rawMode{};
std::array<char, 128> g_resetBytes{};
size_t g_resetLength = 0;

void RestoreOnSignal(int signalNumber) {
  if (g_raw) {
    tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    ssize_t ignored = write(g_fd, g_resetBytes.data(), g_resetLength);
    (void)ignored;
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

bool EnterRawMode(int fd, const std::string& resetBytes) {
  if (tcgetattr(fd, &g_saved) != 0) return false;
  g_rawMode = g_saved;
  g_rawMode.c_iflag &=
      ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  g_rawMode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g_rawMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  g_rawMode.c_cflag |= CS8;
  g_rawMode.c_cc[VMIN] = 1;
  g_rawMode.c_cc[VTIME] = 0;
  g_fd = fd;
  g_resetLength = std::min(resetBytes.size(), g_resetBytes.size());
  std::copy_n(resetBytes.begin(), g_resetLength, g_resetBytes.begin());
  struct sigaction action {};
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  if (tcsetattr(fd, TCSAFLUSH, &g_rawMode) != 0) return false;
  g_raw = true;
  return true;
}

void LeaveRawMode() {
  if (!g_raw) return;
  tcsetattr(g_fd, TCSADRAIN, &g_saved);
  g_raw = false;
}

void ReenterRawMode() {
  if (g_raw || g_fd < 0) return;
  if (tcsetattr(g_fd, TCSADRAIN, &g_rawMode) == 0) g_raw = true;
}

}  // namespace cdonline
