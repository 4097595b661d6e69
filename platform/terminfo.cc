#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>
#include <termios.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace cdonline {
namespace {

// tputs hands each byte to a plain function, so the buffer it fills is named here for the
// length of one call. The program has one thread and never calls tputs from a handler.
std::string* g_output = nullptr;

int AppendByte(int byte) {
  g_output->push_back(static_cast<char>(byte));
  return byte;
}

int AppendByteForScreen(SCREEN*, int byte) { return AppendByte(byte); }

// The terminal's output speed in bits per second, read when the entry is loaded.
int g_baudRate = 0;

int BaudRate(speed_t speed) {
  constexpr std::array<std::pair<speed_t, int>, 19> kRates = {{{B50, 50},
                                                               {B75, 75},
                                                               {B110, 110},
                                                               {B134, 134},
                                                               {B150, 150},
                                                               {B200, 200},
                                                               {B300, 300},
                                                               {B600, 600},
                                                               {B1200, 1200},
                                                               {B1800, 1800},
                                                               {B2400, 2400},
                                                               {B4800, 4800},
                                                               {B9600, 9600},
                                                               {B19200, 19200},
                                                               {B38400, 38400},
                                                               {B57600, 57600},
                                                               {B115200, 115200},
                                                               {B230400, 230400},
                                                               {B460800, 460800}}};
  for (const auto& [code, rate] : kRates) {
    if (code == speed) return rate;
  }
  return speed == B0 ? 0 : 460800;
}

// Whether the padding that is not marked mandatory is due, by the rule ncurses applies on a
// screen of its own: a terminal without XON/XOFF flow control, at or above its padding baud
// rate (any rate when the entry gives none), unless NCURSES_NO_PADDING says otherwise.
// tputs on its own pads whenever a string asks, whatever the terminal.
bool NormalPaddingDue() {
  if (xon_xoff || padding_baud_rate == 0 || std::getenv("NCURSES_NO_PADDING") != nullptr) {
    return false;
  }
  return g_baudRate >= padding_baud_rate;
}

}  // namespace

bool LoadTerminfo(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK || status != 1) return false;
  termios mode{};
  g_baudRate = tcgetattr(fd, &mode) == 0 ? BaudRate(cfgetospeed(&mode)) : 0;
  return true;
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

void AppendTerminfoOutput(std::string& out, const std::string& capability, int linesAffected) {
  if (capability.empty()) return;
  g_output = &out;
  if (NormalPaddingDue()) {
    tputs(capability.c_str(), linesAffected, AppendByte);
  } else {
    // Without a screen, tputs_sp honours only the mandatory padding (`$<5/>`).
    tputs_sp(nullptr, capability.c_str(), linesAffected, AppendByteForScreen);
  }
  g_output = nullptr;
}

std::string TerminfoOutput(const char* name) {
  std::string out;
  AppendTerminfoOutput(out, TerminfoText(name));
  return out;
}

}  // namespace cdonline
