#include "platform/process/apart_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/base/descriptor.h"
#include "platform/base/fd_io.h"
#include "platform/base/signals.h"
#include "platform/files/host_errors.h"
#include "platform/process/output_tail.h"

namespace cdonline {
namespace {

constexpr size_t kChunk = 4096;
// What is read after the program's end: what it wrote before it, and no more than this from a
// process it left behind that keeps writing.
constexpr size_t kDrainLimit = 64 * 1024;
// Without a pidfd the end is looked for this often.
constexpr int kEndCheckMs = 50;

// The program's side and ours. `ownEnd` is what this process reads the output from (and, for
// a pseudo-terminal, writes the keys to); the program gets `programPath` opened as its
// terminal, or `programEnd` for its output.
struct Channel {
  Descriptor ownEnd;
  Descriptor programEnd;  // the pipe's writing end, or the pseudo-terminal's side held open
  std::string programPath;
  bool terminal = false;
  int error = 0;
};

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A pseudo-terminal as large as the run's window. Its other side is held open until the
// program has it, so that reading ours never meets a side nobody opened yet.
Channel PseudoTerminal(int windowFd) {
  Channel channel;
  channel.terminal = true;
  channel.ownEnd = Descriptor(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  char name[128];
  if (channel.ownEnd.Get() < 0 || grantpt(channel.ownEnd.Get()) != 0 ||
      unlockpt(channel.ownEnd.Get()) != 0 || ptsname_r(channel.ownEnd.Get(), name, sizeof name)) {
    channel.error = errno;
    return channel;
  }
  channel.programPath = name;
  channel.programEnd = Descriptor(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (channel.programEnd.Get() < 0) {
    channel.error = errno;
    return channel;
  }
  winsize window{};
  if (ioctl(windowFd, TIOCGWINSZ, &window) == 0) ioctl(channel.ownEnd.Get(), TIOCSWINSZ, &window);
  SetNonBlocking(channel.ownEnd.Get());
  return channel;
}

Channel OutputPipe() {
  Channel channel;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    channel.error = errno;
    return channel;
  }
  channel.ownEnd = Descriptor(ends[0]);
  channel.programEnd = Descriptor(ends[1]);
  SetNonBlocking(channel.ownEnd.Get());
  return channel;
}

// Standard input, where it reads the run's terminal itself (the keys), else -1.
int KeysOf(const Terminal* terminal) {
  if (terminal == nullptr || isatty(STDIN_FILENO) == 0) return -1;
  struct stat keys {
  }, screen{};
  if (fstat(STDIN_FILENO, &keys) != 0 || fstat(terminal->Fd(), &screen) != 0) return -1;
  return keys.st_rdev == screen.st_rdev ? STDIN_FILENO : -1;
}

// Starts the program with only its own descriptors: its terminal or /dev/null and the pipe
// as 0, 1 and 2, nothing above.
int Start(const SpawnRequest& request, const Channel& channel, pid_t* child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (channel.terminal) {
    // Opened by its name in the new session, it becomes the program's controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 0, channel.programPath.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel.programEnd.Get(), 1);
  }
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  int error = posix_spawn(child, request.path.c_str(), &actions, request.attributes, request.argv,
                          request.envp);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// SIGINT and SIGQUIT while the relay runs: held, except while it waits, where a break that a
// terminal sent is noted so that it can be passed on; one sent by kill is ignored.
volatile sig_atomic_t g_breakToPass = 0;

void NoteBreak(int signalNumber, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) g_breakToPass = signalNumber;
}

// Notes the breaks (held but during the waits) and passes one on to the program.
class BreaksPassedOn {
 public:
  BreaksPassedOn() : handled_(NoteAction(), true) {}
  const sigset_t* WaitMask() const { return handled_.MaskLettingBreaksIn(); }
  void PassTo(pid_t group) {
    int signalNumber = g_breakToPass;
    g_breakToPass = 0;
    if (signalNumber != 0) kill(-group, signalNumber);
  }

 private:
  static struct sigaction NoteAction() {
    g_breakToPass = 0;
    struct sigaction note {};
    note.sa_sigaction = NoteBreak;
    note.sa_flags = SA_SIGINFO;
    sigemptyset(&note.sa_mask);
    return note;
  }
  BreaksHandled handled_;
};

// What one read gives: more may come, nothing now (kNoneNow), or never again.
enum class Flow { kMore, kNoneNow, kEnded };

Flow FlowOf(ssize_t got) {
  if (got > 0) return Flow::kMore;
  return got < 0 && errno == EAGAIN ? Flow::kNoneNow : Flow::kEnded;
}

// One read of the program's output passed on.
Flow RelayOutput(int fd, ProgramOutput* output) {
  char buffer[kChunk];
  ssize_t got = ReadRetrying(fd, buffer, sizeof buffer);
  if (got > 0 && output != nullptr) output->Show({buffer, static_cast<size_t>(got)});
  return FlowOf(got);
}

// Typed keys to the program's terminal; what does not fit while it reads none is dropped.
Flow RelayKeys(int keys, int programTerminal) {
  char buffer[kChunk];
  ssize_t got = ReadRetrying(keys, buffer, sizeof buffer);
  if (got > 0 && programTerminal >= 0) {
    ssize_t written = write(programTerminal, buffer, static_cast<size_t>(got));
    static_cast<void>(written);
  }
  return FlowOf(got);
}

// Relays until the program ends; its wait status.
int Relay(pid_t child, const Channel& channel, int keys, ProgramOutput* output) {
  BreaksPassedOn breaks;
  // Readable once the program has ended.
  Descriptor end(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  int outputFd = channel.ownEnd.Get();
  int keysTo = channel.terminal ? channel.ownEnd.Get() : -1;
  int status = 0;
  for (;;) {
    pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR)) break;
    pollfd fds[3] = {{end.Get(), POLLIN, 0}, {outputFd, POLLIN, 0}, {keys, POLLIN, 0}};
    timespec check{0, kEndCheckMs * 1000000L};
    int ready = ppoll(fds, 3, end.Get() < 0 ? &check : nullptr, breaks.WaitMask());
    breaks.PassTo(child);
    if (ready <= 0) continue;
    if (fds[1].revents != 0 && RelayOutput(outputFd, output) == Flow::kEnded) outputFd = -1;
    if (fds[2].revents != 0 && RelayKeys(keys, keysTo) == Flow::kEnded) keys = -1;
  }
  // What it wrote before its end is still to be read; a process left behind is not waited for.
  for (size_t drained = 0; outputFd >= 0 && drained < kDrainLimit; drained += kChunk) {
    if (RelayOutput(outputFd, output) != Flow::kMore) break;
  }
  return status;
}

}  // namespace

ProgramResult RunApart(const SpawnRequest& request, Terminal* terminal, ProgramOutput* output) {
  Channel channel = terminal != nullptr ? PseudoTerminal(terminal->Fd()) : OutputPipe();
  if (channel.error != 0) return {HostErrorStatus(channel.error, HostCall::kStart), {}};
  pid_t child = 0;
  int error = Start(request, channel, &child);
  // The program has its own now: ours would keep its output open after its end.
  channel.programEnd.Reset();
  if (error != 0) return {HostErrorStatus(error, HostCall::kStart, request.path), {}};
  TailedOutput tailed(output);
  ProgramEnd end = ProgramEndOf(Relay(child, channel, KeysOf(terminal), &tailed));
  end.outputSeen = true;
  end.lastLines = tailed.tail.Lines();
  return {{}, end};
}

}  // namespace cdonline
