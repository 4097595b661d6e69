// The bytes the terminal display sends for a change of cells, on a terminal built on
// capabilities written here by hand (readable stand-ins for real escape sequences), on a real
// pseudo-terminal whose other side the test reads; and when a real entry's padding is due.
#include "platform/terminal/terminal_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/terminal/plain_console.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminfo.h"
#include "tests/support/case_name.h"

namespace cdonline {
namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 2;

// A terminal of kWidth x kHeight: each capability is its name in angle brackets. The clear
// asks for padding, which must never be shown.
TerminalCapabilities Capabilities() {
  TerminalCapabilities capabilities;
  capabilities.strings = {
      {"cup", "<cup %p1%d,%p2%d>"}, {"clear", "<clear>$<5*>"}, {"cr", "<cr>"},
      {"cud1", "<down>"},           {"ind", "<ind>"},          {"cnorm", "<cnorm>"},
      {"sgr0", "<sgr0>"},           {"setaf", "<fg %p1%d>"},   {"setab", "<bg %p1%d>"},
      {"rmam", "<rmam>"},           {"smam", "<smam>"}};
  capabilities.flags = {"am", "xenl", "bce"};
  return capabilities;
}

// Both sides of a pseudo-terminal of kWidth x kHeight.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{};
    size.ws_col = kWidth;
    size.ws_row = kHeight;
    if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
  }
  ~PseudoTerminal() {
    close(controller_);
    close(terminal_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int Fd() const { return terminal_; }
  // Keys typed on the terminal.
  void Type(const std::string& keys) {
    if (write(controller_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("keys not typed");
    }
  }

  // Everything sent to the terminal so far: a mark is sent after it and read up to.
  std::string Sent() {
    const std::string mark = "#sent#";
    if (write(terminal_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) {
      return "(mark not written)";
    }
    while (received_.find(mark) == std::string::npos) {
      pollfd ready{controller_, POLLIN, 0};
      // A safety limit only: the mark is on its way.
      if (poll(&ready, 1, 10000) <= 0) return received_ + "(mark never came)";
      char buffer[1024];
      ssize_t got = read(controller_, buffer, sizeof buffer);
      if (got <= 0) return received_ + "(terminal closed)";
      received_.append(buffer, static_cast<size_t>(got));
    }
    std::string sent = received_.substr(0, received_.find(mark));
    received_.erase(0, received_.find(mark) + mark.size());
    return sent;
  }

 private:
  int controller_ = -1;
  int terminal_ = -1;
  std::string received_;
};

// The display's first bytes: plain attributes, then the run's colours.
const std::string kStart = "<sgr0><fg 7><bg 0>";

struct BytesCase {
  const char* name;
  std::function<void(TerminalCapabilities&)> adjust;  // the terminal, unless the default one
  // Done first; what it sends is not looked at.
  std::function<void(TerminalDisplay&, Terminal&)> before;
  std::function<void(TerminalDisplay&, Terminal&)> change;
  std::string sent;  // for `change`
};

// Named in failure messages by its name alone.
void PrintTo(const BytesCase& bytes, std::ostream* out) { *out << bytes.name; }

class DisplayBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(DisplayBytes, AreExactlyThese) {
  const BytesCase& bytes = GetParam();
  PseudoTerminal pty;
  TerminalCapabilities capabilities = Capabilities();
  if (bytes.adjust) bytes.adjust(capabilities);
  std::unique_ptr<Terminal> terminal = Terminal::Open(pty.Fd(), capabilities);
  ASSERT_NE(terminal, nullptr);
  TerminalDisplay display(*terminal, TerminalOptions{});
  if (bytes.before) bytes.before(display, *terminal);
  pty.Sent();
  bytes.change(display, *terminal);
  EXPECT_EQ(pty.Sent(), bytes.sent);
}

// A terminal that can clear to the end of the screen (clr_eos).
void WithClearToEnd(TerminalCapabilities& capabilities) { capabilities.strings["ed"] = "<ed>"; }

void WriteBottomRight(TerminalDisplay& display, Terminal&) {
  display.PutCell(kHeight, kWidth, 'x', kLightGreyOnBlack);
  display.SetCursor(1, 1);
  display.Flush();
}

void ShowTwoCells(TerminalDisplay& display, Terminal&) {
  display.Clear(kLightGreyOnBlack);
  display.PutCell(1, 1, 'a', kLightGreyOnBlack);
  display.PutCell(1, 2, 'b', kLightGreyOnBlack);
  display.SetCursor(1, 3);
  display.Flush();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DisplayBytes,
    ::testing::Values(
        BytesCase{"FirstCellsAfterAClear", nullptr, nullptr, ShowTwoCells,
                  kStart + "<sgr0><fg 7><bg 0><clear>ab"},
        // Writing the bottom-right cell must not scroll the screen: on a terminal that wraps
        // at once (am without xenl) the margin is held off around it.
        BytesCase{"BottomRightWrapsAtOnce", [](auto& c) { c.flags.erase("xenl"); }, nullptr,
                  WriteBottomRight, kStart + "<cup 1,3><rmam>x<smam><cup 0,0>"},
        BytesCase{"BottomRightWrapsLate", nullptr, nullptr, WriteBottomRight,
                  kStart + "<cup 1,3>x<cup 0,0>"},
        BytesCase{"BottomRightNotShownWithoutAWayToHoldTheMargin",
                  [](auto& c) {
                    c.flags.erase("xenl");
                    c.strings.erase("rmam");
                  },
                  nullptr, WriteBottomRight, kStart + "<cup 0,0>"},
        BytesCase{"BottomRightWithoutAutoMargins", [](auto& c) { c.flags = {"bce"}; }, nullptr,
                  WriteBottomRight, kStart + "<cup 1,3>x<cup 0,0>"},
        // After a stop and a continue what is on the screen is not known: all of it again.
        BytesCase{"RedrawAfterContinue", nullptr, ShowTwoCells,
                  [](TerminalDisplay& display, Terminal&) {
                    std::raise(SIGCONT);
                    display.Flush();
                  },
                  "<sgr0><fg 7><bg 0><clear>ab"},
        BytesCase{"NothingAgainWithoutContinue", nullptr, ShowTwoCells,
                  [](TerminalDisplay& display, Terminal&) { display.Flush(); }, ""},
        // Given back at the end right after another program ran, the cursor stays where that
        // program left it: no cursor addressing.
        BytesCase{"CursorLeftWhereTheProgramLeftIt", nullptr, ShowTwoCells,
                  [](TerminalDisplay& display, Terminal& terminal) {
                    terminal.HandOver();
                    terminal.TakeBack();
                    display.Finish();
                  },
                  "<cnorm>" + kStart + "<sgr0><cnorm>"},
        BytesCase{"CursorPutBackAtTheEndOtherwise", nullptr, ShowTwoCells,
                  [](TerminalDisplay& display, Terminal&) {
                    display.SetCursor(2, 1);
                    display.Finish();
                  },
                  "<sgr0><cnorm><cr><down>"},
        // Given back with clr_eos: from the cursor to the screen's end cleared with the
        // attributes reset, so that the shell's rows below are in the terminal's colours.
        BytesCase{"ClearedFromTheCursorInPlainAttributes", WithClearToEnd, ShowTwoCells,
                  [](TerminalDisplay& display, Terminal&) { display.Finish(); },
                  "<sgr0><ed><cnorm>"},
        // The cursor on the last cell written, a wrap pending: that cell stays, the clear
        // starts on the row below, and on the bottom row there is none.
        BytesCase{"ClearedFromTheRowBelowAPendingWrap", WithClearToEnd, nullptr,
                  [](TerminalDisplay& display, Terminal&) {
                    display.PutCell(1, kWidth, 'x', kLightGreyOnBlack);
                    display.SetCursor(1, kWidth);
                    display.Finish();
                  },
                  kStart + "<cup 0,3>x<sgr0><cup 1,0><ed><cnorm><cup 0,3>"},
        BytesCase{"NothingClearedBelowAPendingWrapOnTheBottomRow", WithClearToEnd, nullptr,
                  [](TerminalDisplay& display, Terminal&) {
                    display.PutCell(kHeight, kWidth, 'x', kLightGreyOnBlack);
                    display.SetCursor(kHeight, kWidth);
                    display.Finish();
                  },
                  kStart + "<cup 1,3>x<sgr0><cnorm><cup 1,3>"},
        // After another program, from where that program left the cursor.
        BytesCase{"ClearedFromWhereTheProgramLeftTheCursor", WithClearToEnd, ShowTwoCells,
                  [](TerminalDisplay& display, Terminal& terminal) {
                    terminal.HandOver();
                    terminal.TakeBack();
                    display.Finish();
                  },
                  "<cnorm>" + kStart + "<sgr0><ed><cnorm>"},
        // Without back_color_erase a clear leaves blanks in the terminal's own colours: each
        // is written again, in the run's.
        BytesCase{"BlanksPaintedWithoutBackColourErase", [](auto& c) { c.flags.erase("bce"); },
                  nullptr,
                  [](TerminalDisplay& display, Terminal&) {
                    display.Clear(kLightGreyOnBlack);
                    display.Flush();
                  },
                  kStart + "<sgr0><fg 7><bg 0><clear>    <cup 1,0>    <cup 0,0>"}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline

namespace cdonline {
namespace {

// The signal handlers restore one terminal's mode, so a second one is refused while it is
// open, whichever way it is opened, and can be opened once the first is closed.
TEST(TerminalOpen, ASecondIsRefusedWhileOneIsOpen) {
  PseudoTerminal first, second;
  std::unique_ptr<Terminal> terminal = Terminal::Open(first.Fd(), Capabilities());
  ASSERT_NE(terminal, nullptr);
  for (const auto& open :
       std::vector<std::function<void()>>{[&] { Terminal::Open(second.Fd(), Capabilities()); },
                                          [&] { Terminal::Open(second.Fd()); }}) {
    try {
      open();
      ADD_FAILURE() << "a second terminal was opened";
    } catch (const std::logic_error& refused) {
      EXPECT_STREQ(refused.what(), "a terminal is open already: close it before another is opened");
    }
  }
  terminal->Close();
  EXPECT_NE(Terminal::Open(second.Fd(), Capabilities()), nullptr);
}

TEST(TerminalOpen, RefusedWithoutCursorAddressingClearOrScroll) {
  PseudoTerminal pty;
  for (const char* missing : {"cup", "clear", "ind"}) {
    TerminalCapabilities capabilities = Capabilities();
    capabilities.strings.erase(missing);
    EXPECT_EQ(Terminal::Open(pty.Fd(), capabilities), nullptr) << missing;
  }
}

// Whether the entry's normal padding is due at the terminal's speed, on a real terminfo entry.
// hp2645 takes no XON/XOFF and pads at 9600 baud and above (pb#9600).
struct PaddingCase {
  const char* name;
  speed_t speed;
  bool due;
};

class NormalPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(NormalPadding, IsDueFromThePaddingBaudRateUp) {
  PseudoTerminal pty;
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.Fd(), &mode), 0);
  cfsetspeed(&mode, GetParam().speed);
  ASSERT_EQ(tcsetattr(pty.Fd(), TCSANOW, &mode), 0);
  // In a child: the entry stays loaded for the process, and TERM is the child's own.
  pid_t child = fork();
  if (child == 0) {
    setenv("TERM", "hp2645", 1);
    unsetenv("NCURSES_NO_PADDING");
    std::optional<TerminalCapabilities> capabilities = LoadTerminfo(pty.Fd());
    _exit(!capabilities ? 2 : capabilities->normalPaddingDue ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no terminfo entry hp2645 (ncurses-term has it)";
  EXPECT_EQ(WEXITSTATUS(status) == 1, GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(Speeds, NormalPadding,
                         ::testing::Values(PaddingCase{"Below", B4800, false},
                                           PaddingCase{"AtThePaddingBaudRate", B9600, true},
                                           PaddingCase{"Above", B19200, true}),
                         testing::CaseName());
// What is drawn waits in the terminal's buffer until it is flushed, and another program gets
// the terminal only after it: that program's output comes after the run's, never inside it.
TEST(TerminalOutput, WaitsForAFlushAndGoesBeforeAnotherProgram) {
  PseudoTerminal pty;
  std::unique_ptr<Terminal> terminal = Terminal::Open(pty.Fd(), Capabilities());
  ASSERT_NE(terminal, nullptr);
  terminal->PutText("ab");
  terminal->Put("<sgr0>");
  EXPECT_EQ(pty.Sent(), "");
  terminal->HandOver();
  EXPECT_EQ(pty.Sent(), "ab<sgr0><cnorm>");
  terminal->TakeBack();
}

// The bytes typed on the terminal `fd` and not read yet, once the terminal has taken them
// in (its input is handed on by the kernel apart from the write); 0 when none came.
int WaitingInput(int fd, int atLeast) {
  int waiting = 0;
  for (int tries = 0; tries < 2000 && waiting < atLeast; ++tries) {
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, 5);
    if (ioctl(fd, TIOCINQ, &waiting) != 0) return -1;
  }
  return waiting;
}

// Plain mode with a terminal on standard input takes the answer as the screen does: one key
// at once, without Enter and without echo, what was typed before dropped at the first look,
// the terminal's output left as it was, and its mode given back after the key.
TEST(PlainKeyboardOnATerminal, TakesOneKeyAtOnceWithoutEchoAndGivesTheModeBack) {
  PseudoTerminal pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.Fd(), &before), 0);
  PlainKeyboard keyboard(pty.Fd());
  pty.Type("y\r");
  ASSERT_EQ(WaitingInput(pty.Fd(), 2), 2) << "the line typed ahead never came";
  EXPECT_FALSE(keyboard.PollKey()) << "a key typed before the question answered it";
  termios during{};
  ASSERT_EQ(tcgetattr(pty.Fd(), &during), 0);
  EXPECT_EQ(during.c_lflag & static_cast<tcflag_t>(ECHO | ECHONL | ICANON), 0u);
  EXPECT_NE(during.c_lflag & static_cast<tcflag_t>(ISIG), 0u) << "Ctrl+Z stops the job";
  EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl+C is a key";
  EXPECT_EQ(during.c_oflag, before.c_oflag) << "a tee of the transcript keeps its line ends";
  pty.Type("n");
  std::optional<Key> key = keyboard.WaitKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, (Key{'n', 0}));
  termios after{};
  ASSERT_EQ(tcgetattr(pty.Fd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VINTR], before.c_cc[VINTR]);
  EXPECT_FALSE(TerminalMode::AnyOpen());
}

struct TypedKeyCase {
  const char* name;
  std::string typed;
  Key key;
};

class PlainKeyboardKey : public ::testing::TestWithParam<TypedKeyCase> {};

// Each key as the screen's keyboard gives it, a sequence taken whole.
TEST_P(PlainKeyboardKey, IsTheScreensKey) {
  PseudoTerminal pty;
  PlainKeyboard keyboard(pty.Fd());
  EXPECT_FALSE(keyboard.PollKey());
  pty.Type(GetParam().typed);
  std::optional<Key> key = keyboard.WaitKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, GetParam().key.character);
  EXPECT_EQ(key->scan, GetParam().key.scan);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlainKeyboardKey,
                         ::testing::Values(TypedKeyCase{"Enter", "\r", {0x0D, 0}},
                                           TypedKeyCase{"CtrlC", "\x03", {0x03, 0}},
                                           TypedKeyCase{"F1", "\x1bOP", {0, 0x3B}},
                                           TypedKeyCase{"Umlaut", "\xc3\xa4", {0x84, 0}}),
                         testing::CaseName());

// The handlers give back one mode: one key at a time is refused while a terminal's raw mode
// is open.
TEST(TerminalModeKeyAtATime, RefusedWhileATerminalIsOpen) {
  PseudoTerminal first, second;
  std::unique_ptr<Terminal> terminal = Terminal::Open(first.Fd(), Capabilities());
  ASSERT_NE(terminal, nullptr);
  TerminalMode keys;
  EXPECT_FALSE(keys.OpenKeyAtATime(second.Fd()));
  terminal->Close();
  EXPECT_TRUE(keys.OpenKeyAtATime(second.Fd()));
}

}  // namespace
}  // namespace cdonline
