// The built programs run for real: in plain mode with pipes, and in a real terminal (tmux).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cdonline::testing {

// Waits for a condition, checking every 20 ms, for at most 20 s: long enough for a loaded
// machine, short enough that a hang fails the test instead of stalling the suite.
bool WaitUntil(const std::function<bool()>& condition);

// Paths of the built programs.
std::string CdonlineProgram();
std::string DoscmdProgram();
std::string FareaProgram();
// The example database generated at build time (a directory holding MWORK/FAREA.DAT).
std::string ExampleDatabase();
// The library that fails chosen reads and writes (see faults/fault_preload.cc).
std::string FaultPreload();

// The environment of a run on drive C: mapped to `driveC`, with doscmd as the interpreter.
std::map<std::string, std::string> JobEnvironment(const std::string& driveC);

// Writes `bytes` as MWORK/FAREA.DAT under `driveC`, making MWORK as needed.
void WriteDatabase(const std::string& driveC, const std::vector<std::uint8_t>& bytes);

// cdonline C: 7 under strace, which holds the first pass's first read of FAREA.DAT (under
// `driveC`) for `holdMilliseconds`.
std::vector<std::string> CdonlineWithFirstPassHeld(const std::string& driveC, int holdMilliseconds);

struct PlainRun {
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

// Runs `arguments` (program first) with exactly `environment`, `input` on standard input, and
// standard output and standard error captured.
PlainRun RunPlain(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment,
                  const std::string& input = "");

// A program started without waiting for it: its pid (-1 when it could not start) and, when
// asked for, the writing end of a pipe on its standard input.
struct Started {
  pid_t pid = -1;
  int input = -1;
};
enum class Input { kNone, kPipe };

// Starts `arguments` with exactly `environment`, standard output on /dev/null, standard input
// a pipe (kPipe) or /dev/null.
Started StartProgram(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment,
                     Input input = Input::kNone);

// One tmux server of its own, one window of the given size running a command.
class TmuxSession {
 public:
  TmuxSession(int width, int height, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The rows of the window, trailing blanks removed.
  std::vector<std::string> Screen() const;
  int CursorRow() const;  // counted from 1
  int CursorCol() const;
  // Sends tmux key names (y, Enter, Escape, F1, C-c).
  void SendKeys(const std::string& keys) const;
  // Waits until a row holds `text` (true), or gives up after a generous limit (false).
  bool WaitForText(const std::string& text) const;
  // Waits until the program has ended; its exit status, or -1 when it did not end.
  int WaitForExit() const;
  // The terminal's mode after the program ended, as stty prints it.
  std::string TerminalModeAfterExit() const;
  int ProgramPid() const;
  // The window's terminal device, for stty -F.
  std::string PaneTty() const;

 private:
  std::string Tmux(const std::vector<std::string>& arguments) const;
  std::string socket_;
  std::string statusFile_;
  std::string sttyFile_;
  std::string pidFile_;
};

}  // namespace cdonline::testing
