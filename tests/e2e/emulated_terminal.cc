/*
 * Runs a program on a pseudo-terminal under a small job-control shell and feeds its output to
 * libvterm, so that a test can read the screen as an operator would see it. The constructor forks
 * the shell, which forks the program; one-byte commands go to the shell through one pipe and its
 * events come back as lines through another. Pump alone reads the terminal and the events, and the
 * waiting methods call it until their condition holds. Rows, colours and cursor therefore show the
 * state as of the last Pump, so a test waits before it looks.
 */
#include "tests/e2e/emulated_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>
// After libvterm, whose callbacks have names that <term.h> makes macros of.
#include <curses.h>
#include <term.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include "tests/e2e/programs.h"

namespace cdonline::testing {
namespace {

// The limit for a whole wait, however many times it pumps.
constexpr auto kPatience = std::chrono::seconds(20);

// A write may take only part of the bytes, so it repeats from where it stopped. An interrupted
// write is tried again; on another failure the rest is dropped without a report.
void WriteAllTo(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}

void Report(int fd, const std::string& event) { WriteAllTo(fd, event + "\n"); }

// The job-control shell: leads the terminal's session, runs the program as its one job in a
// process group of its own, and does what the test asks, as an operator's shell would:
// 'z' a stop key, 'b' bg, 'f' fg, 'p' its prompt once the job has ended. It reports "pid N",
// "stopped", "continued", "exit N" and "prompted".
[[noreturn]] void RunShell(int terminal, int commands, int events, std::vector<char*> argv,
                           std::vector<char*> envp, Start start) {
  // Only a session leader without a terminal can take one as its controlling terminal, so this
  // comes before TIOCSCTTY.
  setsid();
  ioctl(terminal, TIOCSCTTY, 0);
  // A shell changes the terminal's foreground while it is not itself in it.
  signal(SIGTTOU, SIG_IGN);
  // SIGCHLD is blocked before the fork, so even a job that ends at once leaves its signal for the
  // signalfd to read.
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child, nullptr);
  int children = signalfd(-1, &child, SFD_CLOEXEC);
  pid_t job = fork();
  if (job == 0) {
    // Job and shell both set the group, so it exists whichever of them runs first.
    setpgid(0, 0);
    // Done while SIGTTOU is still ignored, as inherited from the shell; with the default action
    // this call from a background group would stop the job.
    if (start == Start::kForeground) tcsetpgrp(terminal, getpid());
    // A blocked signal stays blocked across execve, so the program would otherwise start with
    // SIGCHLD blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGTTOU, SIG_DFL);
    for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
    // The program keeps only its three standard descriptors and none of the shell's pipes.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execve(argv[0], argv.data(), envp.data());
    // Without running the exit handlers copied from the test process; the test sees "exit 127".
    _exit(127);
  }
  setpgid(job, job);
  if (start == Start::kForeground) tcsetpgrp(terminal, job);
  Report(events, "pid " + std::to_string(job));
  bool running = true;
  for (;;) {
    pollfd ready[2] = {{commands, POLLIN, 0}, {children, POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) continue;
    if ((ready[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (read(children, &info, sizeof info) < 0) continue;
      int status = 0;
      // Several changes can arrive as one SIGCHLD, so waitpid is asked until it has no more. Once
      // the job is reaped it is not asked about again.
      for (pid_t changed;
           running && (changed = waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED)) > 0;) {
        if (WIFSTOPPED(status)) {
          // The shell takes the terminal back before it reports, so a test that has seen "stopped"
          // finds the job in the background.
          tcsetpgrp(terminal, getpgrp());
          WriteAllTo(terminal, "\r\n[1]+  Stopped\r\n$ ");
          Report(events, "stopped");
        } else if (WIFCONTINUED(status)) {
          Report(events, "continued");
        } else {
          running = false;
          tcsetpgrp(terminal, getpgrp());
          // A death by signal becomes 128 plus its number, as shells report it: SIGKILL, 9, gives
          // 137.
          int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          Report(events, "exit " + std::to_string(code));
        }
      }
    }
    if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
      char command = 0;
      // Reading nothing means the test closed its end. The whole job group is then killed, which
      // works on a stopped job too.
      if (read(commands, &command, 1) != 1) {
        if (running) kill(-job, SIGKILL);
        _exit(0);
      }
      if (command == 'z') {
        // SIGTSTP can be caught, so the program may tidy the screen first; "stopped" is reported
        // only when waitpid sees the stop.
        kill(-job, SIGTSTP);
      } else if (command == 'b') {
        WriteAllTo(terminal, "bg\r\n[1]+ job &\r\n$ ");
        kill(-job, SIGCONT);
      } else if (command == 'f') {
        WriteAllTo(terminal, "fg\r\n");
        // The terminal is handed over before SIGCONT, or the job could wake in the background and
        // stop again at its first use of it.
        tcsetpgrp(terminal, job);
        kill(-job, SIGCONT);
      } else if (command == 'p') {
        // Where the cursor stands, in whatever colours the terminal has now, as a shell's
        // prompt comes.
        WriteAllTo(terminal, "$ ");
        Report(events, "prompted");
      }
    }
  }
}

// The pointers lead into the given strings, which must outlive them unchanged; the null at the end
// is what execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Encodes one code point in one to four bytes: 0xE9 becomes C3 A9, and 0x2500 becomes E2 94 80.
std::string Utf8(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

// The screen belongs to the VTerm and is freed with it.
struct EmulatedTerminal::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  ~Emulator() {
    if (vt != nullptr) vterm_free(vt);
  }
};

EmulatedTerminal::EmulatedTerminal(const std::string& term, int width, int height,
                                   const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   Answers answers, Start start)
    : width_(width),
      height_(height),
      erasesInPenColour_(TerminfoEntryHas(term, "bce")),
      answers_(answers),
      emulator_(std::make_unique<Emulator>()) {
  // libvterm takes the rows first, then the columns.
  emulator_->vt = vterm_new(height, width);
  vterm_set_utf8(emulator_->vt, 1);
  emulator_->screen = vterm_obtain_screen(emulator_->vt);
  vterm_screen_reset(emulator_->screen, 1);
  // libvterm calls this with its replies to the program's queries, such as one for the cursor
  // position. That a reply was due is noted in each mode, but it is sent at once, kept for
  // ReleaseAnswers, or dropped. The callback holds this object's address, so the object must stay
  // where it is.
  vterm_output_set_callback(
      emulator_->vt,
      [](const char* bytes, size_t length, void* user) {
        auto* self = static_cast<EmulatedTerminal*>(user);
        self->answered_ = true;
        if (self->answers_ == Answers::kAtOnce) {
          WriteAllTo(self->controller_, std::string(bytes, length));
        } else if (self->answers_ == Answers::kHeld) {
          self->heldAnswers_.append(bytes, length);
        }
      },
      this);

  // The size is set as the terminal is opened, so the program finds it right from its start.
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  fcntl(controller_, F_SETFD, FD_CLOEXEC);
  int toShell[2], fromShell[2];
  if (pipe2(toShell, O_CLOEXEC) != 0 || pipe2(fromShell, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Everything the shell needs is made before it is started.
  std::vector<std::string> argv = arguments;
  std::vector<std::string> envp;
  for (const auto& [name, value] : environment) envp.push_back(name + "=" + value);
  envp.push_back("TERM=" + term);
  shellPid_ = fork();
  if (shellPid_ == 0) {
    // The shell drops the test's pipe ends. If it kept the writing end of its own command pipe, it
    // would never see that pipe close.
    close(controller_);
    close(toShell[1]);
    close(fromShell[0]);
    RunShell(terminal_, toShell[0], fromShell[1], Pointers(argv), Pointers(envp), start);
  }
  close(toShell[0]);
  close(fromShell[1]);
  commands_ = toShell[1];
  events_ = fromShell[0];
  // The event also sets programPid_, so the process number is known once construction succeeds.
  if (!WaitForEvent("pid")) throw std::runtime_error("the shell did not start the program");
}

EmulatedTerminal::~EmulatedTerminal() {
  // Closed before the wait, as this is what makes the shell leave; the other way round, waitpid
  // would not return.
  close(commands_);  // the shell ends its job, if still there, and itself
  int status = 0;
  waitpid(shellPid_, &status, 0);
  close(events_);
  close(controller_);
  close(terminal_);
}

void EmulatedTerminal::Feed(const char* bytes, size_t length) {
  // The raw bytes are kept beside the emulated screen, which no longer shows the sequences that
  // drew it.
  received_.append(bytes, length);
  vterm_input_write(emulator_->vt, bytes, length);
}

// Handles one round of whatever is ready and returns false on a time-out or a failed poll. A
// time-out of 0 takes only what is already there, which is how the callers drain the terminal.
bool EmulatedTerminal::Pump(int timeoutMs) {
  pollfd ready[2] = {{controller_, POLLIN, 0}, {events_, POLLIN, 0}};
  int got = poll(ready, 2, timeoutMs);
  if (got <= 0) return false;
  char buffer[65536];
  if ((ready[0].revents & POLLIN) != 0) {
    ssize_t length = read(controller_, buffer, sizeof buffer);
    if (length > 0) Feed(buffer, static_cast<size_t>(length));
  }
  if ((ready[1].revents & (POLLIN | POLLHUP)) != 0) {
    ssize_t length = read(events_, buffer, sizeof buffer);
    if (length > 0) eventText_.append(buffer, static_cast<size_t>(length));
    // Only whole lines are taken; the start of an event cut off by the read stays for the next
    // round.
    for (size_t end; (end = eventText_.find('\n')) != std::string::npos;) {
      std::string event = eventText_.substr(0, end);
      eventText_.erase(0, end + 1);
      if (event.rfind("pid ", 0) == 0) programPid_ = std::stoi(event.substr(4));
      // Kept as it arrives, so the status is known even if another wait later discards the event.
      if (event.rfind("exit ", 0) == 0) exitStatus_ = std::stoi(event.substr(5));
      eventsSeen_.push_back(event);
    }
  }
  return true;
}

bool EmulatedTerminal::WaitFor(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The condition is tested before the first Pump, so one that already holds needs no new output.
  while (!condition()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    Pump(static_cast<int>(left.count()));
  }
  return true;
}

bool EmulatedTerminal::WaitForEvent(const std::string& event) {
  return WaitFor([&] {
    for (auto it = eventsSeen_.begin(); it != eventsSeen_.end(); ++it) {
      if (it->rfind(event, 0) == 0) {
        // The match is by prefix, so "exit" finds "exit 1". The event and those before it are used
        // up: after a wait for "stopped", an earlier "continued" can no longer be waited for.
        eventsSeen_.erase(eventsSeen_.begin(), it + 1);
        return true;
      }
    }
    return false;
  });
}

bool EmulatedTerminal::WaitForText(const std::string& text) {
  return WaitFor([&] {
    for (const std::string& row : Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

int EmulatedTerminal::WaitForExit() {
  // A negative status means no exit seen yet, so a repeated call returns the known status at once.
  // A time-out gives -1.
  if (exitStatus_ < 0 && !WaitForEvent("exit")) return -1;
  // What the program wrote before it ended is all there now.
  while (Pump(0)) {
  }
  return exitStatus_;
}

std::vector<std::string> EmulatedTerminal::Rows() const {
  std::vector<std::string> rows;
  for (int row = 0; row < height_; ++row) {
    std::string text;
    for (int col = 0; col < width_; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(emulator_->screen, VTermPos{row, col}, &cell);
      text += cell.chars[0] == 0 ? std::string(" ") : Utf8(cell.chars[0]);
    }
    // On a blank row nothing is found, and npos + 1 wraps to 0, which empties the row.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// One character for each cell: '.' for light grey on black, 'd' for the default colours, '?' for
// other colours.
std::vector<std::string> EmulatedTerminal::Colours() const {
  std::vector<std::string> rows;
  for (int row = 0; row < height_; ++row) {
    std::string colours;
    for (int col = 0; col < width_; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(emulator_->screen, VTermPos{row, col}, &cell);
      bool defaultColours =
          VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
      // libvterm marks a default colour by a flag beside its kind, so an indexed colour must also
      // be shown not to be the default one.
      bool lightGreyOnBlack = VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == 7 &&
                              VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == 0 &&
                              !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) &&
                              !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
      // libvterm erases in the pen's colours; a terminal without back_color_erase shows an
      // erased cell, never written since, in its default colours.
      if (cell.chars[0] == 0 && !erasesInPenColour_) {
        defaultColours = true;
        lightGreyOnBlack = false;
      }
      colours += lightGreyOnBlack ? '.' : defaultColours ? 'd' : '?';
    }
    rows.push_back(colours);
  }
  return rows;
}

int EmulatedTerminal::CursorRow() const {
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &at);
  // libvterm counts from 0, the tests from 1.
  return at.row + 1;
}

int EmulatedTerminal::CursorCol() const {
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &at);
  return at.col + 1;
}

// Bytes written to the controlling side reach the program as typed keys, through the terminal's
// current mode.
void EmulatedTerminal::Type(const std::string& bytes) { WriteAllTo(controller_, bytes); }

void EmulatedTerminal::ReleaseAnswers() {
  WriteAllTo(controller_, heldAnswers_);
  heldAnswers_.clear();
}

// Returns as soon as the byte is sent; the effect shows only in a later event or on the screen.
void EmulatedTerminal::Command(char command) { WriteAllTo(commands_, std::string(1, command)); }

bool EmulatedTerminal::Stop() {
  Command('z');
  return WaitForEvent("stopped");
}

bool EmulatedTerminal::ContinueInBackground() {
  Command('b');
  // Continued without the terminal, it stops itself again, as a job that wants it does; the
  // shell may see the stop only, the continue before it having been overtaken.
  if (!WaitForEvent("stopped")) return false;
  // Takes in the output already waiting, so the screen is up to date when the test looks.
  while (Pump(0)) {
  }
  return true;
}

// Does not wait, so the caller has to wait for the text or event it expects.
void EmulatedTerminal::ContinueInForeground() { Command('f'); }

bool EmulatedTerminal::ShellPrompts() {
  Command('p');
  if (!WaitForEvent("prompted")) return false;
  // The shell wrote the prompt before it reported it.
  while (Pump(0)) {
  }
  return true;
}

termios EmulatedTerminal::Mode() const {
  termios mode{};
  // Asked of the terminal side, which this object keeps open, so it can be read after the program
  // has ended too.
  tcgetattr(terminal_, &mode);
  return mode;
}

int EmulatedTerminal::UnreadInput() const {
  int count = 0;
  ioctl(terminal_, FIONREAD, &count);
  return count;
}

bool HasTerminfoEntry(const std::string& term) {
  // With a place for the status, setupterm returns an error for an unknown terminal instead of
  // ending the process.
  int status = 0;
  // setupterm replaces curses' current terminal, so the earlier one is put back after the lookup.
  TERMINAL* previous = cur_term;
  bool found = setupterm(term.c_str(), -1, &status) == OK && status == 1;
  if (found) del_curterm(cur_term);
  set_curterm(previous);
  return found;
}

bool TerminfoEntryHas(const std::string& term, const std::string& capability) {
  int status = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term.c_str(), -1, &status) != OK || status != 1) return false;
  // Read before the entry is deleted. tigetflag gives 0 for an absent capability and -1 for a name
  // that is not a boolean one, and both count as no.
  bool has = tigetflag(capability.c_str()) > 0;
  del_curterm(cur_term);
  set_curterm(previous);
  return has;
}

}  // namespace cdonline::testing
