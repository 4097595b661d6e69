// A built program on a real pseudo-terminal whose other end is libvterm, a terminal emulator
// this project does not write. A small job-control shell of the test's own leads the
// terminal's session and runs the program as its one job, so a test can stop it, continue it
// in the background and bring it back, as an operator's shell does.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cdonline::testing {

// What the emulator does with what it answers (the cursor position, for one): sent back at
// once, held until ReleaseAnswers, or dropped.
enum class Answers { kAtOnce, kHeld, kNever };
// Where the job starts: as `prog` does, or as `prog &`, the terminal kept by the shell.
enum class Start { kForeground, kBackground };

class EmulatedTerminal {
 public:
  // Runs `arguments` (program first) with exactly `environment` plus TERM=`term` on a
  // terminal of `width` x `height`. Where the entry lacks back_color_erase, an erased cell
  // counts as shown in the terminal's default colours, as such a terminal shows it, whatever
  // libvterm (which always erases in the pen's colours) holds.
  EmulatedTerminal(const std::string& term, int width, int height,
                   const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   Answers answers = Answers::kAtOnce, Start start = Start::kForeground);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  // The rows as shown, trailing blanks removed.
  std::vector<std::string> Rows() const;
  // Each cell's colours, one character a cell: '.' light grey on black, 'd' the terminal's
  // default colours, '?' anything else.
  std::vector<std::string> Colours() const;
  int CursorRow() const;  // counted from 1
  int CursorCol() const;
  // Every byte the program sent, as it came.
  const std::string& Received() const { return received_; }

  // Waits, reading the program's output into the emulator, until `condition` holds (true) or
  // a generous limit passes (false).
  bool WaitFor(const std::function<bool()>& condition);
  bool WaitForText(const std::string& text);
  // Waits for the program's end; its exit status (128 + signal when killed), -1 on none.
  int WaitForExit();

  // Keys as the terminal sends them.
  void Type(const std::string& bytes);
  // Answers the emulator held back (Answers::kHeld).
  void ReleaseAnswers();
  // Whether the emulator has answered a request (held or sent).
  bool Answered() const { return answered_; }

  // As the shell does on a stop key: SIGTSTP to the job, and once it has stopped the shell
  // takes the terminal back and prints its notice. False when it did not stop.
  bool Stop();
  // `bg`: the job is continued and the terminal stays with the shell. True once the job,
  // continued, has stopped itself again (SIGTTOU to its process group), as a job that wants
  // the terminal does, so that the shell's `fg` continues it.
  bool ContinueInBackground();
  // `fg`: the terminal is given to the job, which is continued.
  void ContinueInForeground();
  // After the job's end: the shell writes its prompt, "$ ", at the cursor. True once it is
  // on the screen.
  bool ShellPrompts();

  // The terminal's mode as the line discipline holds it now.
  termios Mode() const;
  // Bytes typed to the terminal that no program has read.
  int UnreadInput() const;
  pid_t ProgramPid() const { return programPid_; }

 private:
  struct Emulator;
  void Feed(const char* bytes, size_t length);
  void Command(char command);
  // Reads what is there now from the terminal and the shell, without waiting.
  bool Pump(int timeoutMs);
  bool WaitForEvent(const std::string& event);

  int width_, height_;
  bool erasesInPenColour_;
  Answers answers_;
  std::unique_ptr<Emulator> emulator_;
  int controller_ = -1;  // the terminal's controlling side
  int terminal_ = -1;    // the program's side, kept open for its mode and input queue
  int commands_ = -1;    // to the shell
  int events_ = -1;      // from the shell
  pid_t shellPid_ = -1;
  pid_t programPid_ = -1;
  std::string received_;
  std::string eventText_;
  std::vector<std::string> eventsSeen_;
  std::string heldAnswers_;
  bool answered_ = false;
  int exitStatus_ = -1;
};

// Whether terminfo has an entry `term` on this machine.
bool HasTerminfoEntry(const std::string& term);
// Whether the entry `term` has a boolean capability.
bool TerminfoEntryHas(const std::string& term, const std::string& capability);

}  // namespace cdonline::testing
