// The terminal the run is shown on: its capabilities and their output routine, its output
// buffer, its raw mode (terminal_mode), and handing it over to another program and taking it
// back. The terminal display and the terminal keyboard work through it; the program runner
// hands it over. One terminal is open at a time: the signal handlers restore its mode.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_mode.h"

namespace cdonline {

class Terminal {
 public:
  // The terminal on `fd` with its terminfo entry loaded and raw mode entered. Null when `fd`
  // is no terminal, has no terminfo entry, or lacks cursor addressing, clearing or scrolling;
  // then, for a terminal, `whyNot` (when given) says which, after the words "TERM=name".
  // Throws std::logic_error while another terminal is open.
  static std::unique_ptr<Terminal> Open(int fd, std::string* whyNot = nullptr);
  // The same on capabilities given instead of terminfo's (a test's, for a terminal of its
  // own such as a pseudo-terminal).
  static std::unique_ptr<Terminal> Open(int fd, TerminalCapabilities capabilities,
                                        std::string* whyNot = nullptr);
  // Closes it.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int Fd() const { return fd_; }

  // A string capability as the entry holds it (padding and parameters still in it): null, or
  // empty text, when the terminal lacks it. Each is sent with Put.
  const char* String(const char* name) const { return capabilities_.String(name); }
  std::string Text(const char* name) const { return capabilities_.Text(name); }
  bool Flag(const char* name) const { return capabilities_.Flag(name); }
  // A string capability with up to two numeric parameters filled in; empty when absent.
  std::string Parameterised(const char* name, int first, int second = 0) const;
  // Appends a capability to `out` through terminfo's output routine, so that its padding is
  // honoured as this terminal needs and never shown; `linesAffected` scales proportional
  // padding.
  void Append(std::string& out, const std::string& capability, int linesAffected = 1) const;
  // The bytes to send for a capability without parameters: empty when absent.
  std::string Output(const char* name) const;

  // The output buffer, so that the terminal is written in few large pieces: what is drawn is
  // put here, and Flush sends it. A capability goes through terminfo's output routine (as
  // Append), text as it is.
  void Put(const std::string& capability, int linesAffected = 1);
  void PutText(std::string_view text) { out_.append(text); }
  // True when what waits is to be sent now: enough of it, or some time since the last send,
  // so that output that keeps coming is seen as it comes.
  bool FlushDue() const;
  // Sends what waits, once in the foreground (WaitForForeground). A terminal that went away
  // must not stop the run: then it is dropped.
  void Flush();

  // For another program: what waits is sent, the cursor is shown and the saved mode is back.
  void HandOver();
  // After it: raw mode again, and one more take-back counted (TakeBacks).
  void TakeBack();

  // What happened to the terminal, as counts that only grow: whoever draws on it or waits on
  // it keeps the counts it saw last and compares, nobody is called back. A take-back: what
  // the other program left on the screen is not known. A continue in the foreground after a
  // stop: the screen wants a redraw (counted at the latest in WaitForForeground, which is to
  // be called before the counts are read).
  unsigned TakeBacks() const { return takeBacks_; }
  unsigned Continues() const { return mode_.Continues(); }
  // Before the terminal is written to or read from: in the background (a stop, then `bg`)
  // stops the program until it is continued in the foreground, where raw mode is taken again
  // and a continue counted. Returns at once in the foreground.
  void WaitForForeground();

  // Drops what was typed to the terminal and not read yet.
  void DiscardInput();

  // The byte that stops a program in the terminal's normal mode (`stty susp`, normally
  // Ctrl+Z), or -1 where it has none.
  int SuspendCharacter() const { return mode_.SuspendCharacter(); }
  // Stops the program as that byte does in the normal mode (SIGTSTP): the terminal is given
  // back first; continued in the foreground, raw mode is taken again, keys typed meanwhile
  // are dropped and a continue counted. Where SIGTSTP is ignored, nothing happens.
  void Suspend();

  // At the end of the run: what waits is sent and the saved mode is back. Safe to call twice.
  void Restore();
  // The saved mode is back and the terminal is no longer open: another one may be opened.
  // Safe to call twice.
  void Close();

 private:
  Terminal(int fd, TerminalCapabilities capabilities)
      : fd_(fd), capabilities_(std::move(capabilities)) {}
  int fd_;
  TerminalCapabilities capabilities_;
  TerminalMode mode_;
  std::string out_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
  unsigned takeBacks_ = 0;
};

}  // namespace cdonline
