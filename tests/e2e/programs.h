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

// The text of /proc/PID/stat, or empty once the process is gone: a process may end between
// the file's opening and its reading, which then fails.
std::string ProcessStatText(pid_t pid);
// The state letter in it (R running, S sleeping, T stopped, ...), or '?' once it is gone.
char ProcessState(pid_t pid);

// Whether the programs read a settings file of the build's own (under its build directory, as
// the presets that run the tests configure), not the host's; where they read the host's and it
// exists, every test of these programs is skipped, saying so.
bool SettingsFileOfTheBuild();

// Paths of the built programs.
std::string CdonlineProgram();
std::string CdofflineProgram();
std::string DoscmdProgram();
std::string FareaProgram();
// The example database generated at build time (a directory holding MWORK/FAREA.DAT).
std::string ExampleDatabase();
// The library that fails, kills after or holds chosen calls (see faults/fault_preload.cc).
std::string FaultPreload();

// The environment of a run on drive C: mapped to `driveC`, with doscmd as the interpreter.
std::map<std::string, std::string> JobEnvironment(const std::string& driveC);

// `environment` with `changes` made: each replaces the entry of its name, or removes it where
// its value is empty.
std::map<std::string, std::string> WithChanges(std::map<std::string, std::string> environment,
                                               const std::map<std::string, std::string>& changes);

// Writes `bytes` as MWORK/FAREA.DAT under `driveC`, making MWORK as needed.
void WriteDatabase(const std::string& driveC, const std::vector<std::uint8_t>& bytes);

// `environment` with the fault library (faults/fault_preload.cc) preloaded, its faults
// (CDONLINE_FAULT) and the one program that has them (`program`: cdonline, doscmd); every
// other process of the run, a shell or tmux's env, runs untouched.
std::map<std::string, std::string> WithFaults(std::map<std::string, std::string> environment,
                                              const std::string& fault, const std::string& program);

// A built program held by the fault library at a chosen call until the test lets it go on:
// the test waits for the hold, acts, and releases it. Released when it goes.
class Hold {
 public:
  // `fault` as CDONLINE_FAULT takes it, one of its faults with the action hold
  // ("pread:2:hold": the second pread waits); only `program` has the faults.
  Hold(std::string fault, std::string program);
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // `environment` for a run with this hold.
  std::map<std::string, std::string> Environment(
      const std::map<std::string, std::string>& environment) const;
  // Waits until the program is held there (true), or gives up after a generous limit.
  bool WaitUntilHeld() const;
  // The held process, or -1 before the hold.
  pid_t HeldPid() const;
  // Lets the held program go on.
  void Release() const;

 private:
  std::string directory_;
  std::string fault_;
  std::string program_;
};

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

// Starts `arguments` with exactly `environment`, standard output on `output` (a descriptor of
// the test's, which stays open here) or /dev/null (-1), standard input a pipe (kPipe) or
// /dev/null, standard error on `errors` (the same) or the test's own (-1).
Started StartProgram(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment,
                     Input input = Input::kNone, int output = -1, int errors = -1);

// The bytes typed on terminal `tty` that no program has read yet; -1 when it cannot be told.
int WaitingInput(const std::string& tty);

// One tmux server of its own, one window of the given size running a command; its socket and
// files are in a directory of its own, gone with the session once the window's processes are.
class TmuxSession {
 public:
  TmuxSession(int width, int height, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The rows of the window, trailing blanks removed.
  std::vector<std::string> Screen() const;
  // The window's lines: rows that wrapped joined into one, trailing blanks removed.
  std::vector<std::string> Lines() const;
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
  // The window's rows, or its lines with wrapped rows joined.
  std::vector<std::string> Captured(bool joined) const;
  std::string directory_;  // the socket and the files below, removed with them
  std::string socket_;
  std::string statusFile_;
  std::string sttyFile_;
  std::string pidFile_;
};

}  // namespace cdonline::testing
