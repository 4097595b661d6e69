#include "platform/terminal/terminfo.h"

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

// The terminal's output speed in bits per second.
int BaudRate(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return 0;
  speed_t speed = cfgetospeed(&mode);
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
bool NormalPaddingDue(int fd) {
  if (xon_xoff || padding_baud_rate == 0 || std::getenv("NCURSES_NO_PADDING") != nullptr) {
    return false;
  }
  return BaudRate(fd) >= padding_baud_rate;
}

}  // namespace

std::optional<TerminalCapabilities> LoadTerminfo(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK || status != 1) return std::nullopt;
  TerminalCapabilities capabilities;
  for (size_t i = 0; strnames[i] != nullptr; ++i) {
    const char* value = tigetstr(strnames[i]);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) {
      capabilities.strings.emplace(strnames[i], value);
    }
  }
  for (size_t i = 0; boolnames[i] != nullptr; ++i) {
    if (tigetflag(boolnames[i]) > 0) capabilities.flags.emplace(boolnames[i]);
  }
  capabilities.normalPaddingDue = NormalPaddingDue(fd);
  return capabilities;
}

std::string FillTerminfoParameters(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* filled = tiparm(format.c_str(), first, second);
  return filled == nullptr ? std::string() : std::string(filled);
}

void AppendTerminfoOutput(std::string& out, const std::string& capability, bool normalPaddingDue,
                          int linesAffected) {
  if (capability.empty()) return;
  g_output = &out;
  if (normalPaddingDue) {
    tputs(capability.c_str(), linesAffected, AppendByte);
  } else {
    // Without a screen, tputs_sp honours only the mandatory padding (`$<5/>`).
    tputs_sp(nullptr, capability.c_str(), linesAffected, AppendByteForScreen);
  }
  g_output = nullptr;
}

}  // namespace cdonline
