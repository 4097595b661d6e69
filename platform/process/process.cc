#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/base/descriptor.h"
#include "platform/base/fd_io.h"
#include "platform/base/signals.h"
#include "platform/files/directory_owner.h"
#include "platform/files/dos_path.h"
#include "platform/files/environment.h"
#include "platform/files/host_errors.h"
#include "platform/process/apart_run.h"
#include "platform/process/output_tail.h"
#include "platform/process/reduced_environment.h"

namespace cdonline {
namespace {

std::vector<char*> PointerList(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The spawn attributes every program gets, freed on every way out.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(bool sessionOfItsOwn) {
    posix_spawnattr_init(&attributes_);
    // What this program ignores for itself (the breaks while it waits, a closed pipe, the
    // file-size limit's signal) the program gets at the default, unless the caller had it
    // ignored (nohup, trap '' INT): then it stays ignored there too. Signals caught here are
    // back at their defaults in the program anyway.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
      if (!WasIgnoredAtStart(signalNumber)) sigaddset(&defaults, signalNumber);
    }
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &noneBlocked);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (sessionOfItsOwn) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// On the terminal handed over: the program shares this process's session and descriptors.
ProgramResult RunOnTheTerminal(Terminal* terminal, const std::string& path, char* const* argv,
                               char* const* envp) {
  SpawnAttributes attributes(false);
  if (terminal != nullptr) terminal->HandOver();
  int error;
  int status = 0;
  {
    BreaksHandled breaksIgnored(IgnoringAction(), false);
    pid_t child = 0;
    error = posix_spawn(&child, path.c_str(), nullptr, attributes.Get(), argv, envp);
    if (error == 0) {
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (terminal != nullptr) terminal->TakeBack();
  if (error != 0) return {HostErrorStatus(error, HostCall::kStart, path), {}};
  return {{}, ProgramEndOf(status)};
}

// What is read of the transcript after the program's end: what it wrote before, and no more
// than this from a process it left behind that keeps writing. Without a pidfd the end is
// looked for this often.
constexpr size_t kDrainLimit = 64 * 1024;
constexpr int kEndCheckMs = 50;

// Where the descriptor leads, for telling which kind of file it is and whether two are one.
struct stat StatusOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) status.st_mode = 0;
  return status;
}

// Plain mode's transcript can pass through this process without the program noticing where
// standard output is no terminal (a pipe, a file, /dev/null): the program sees none there
// either way, and writes what it would write anyway.
bool TranscriptCanBeRelayed() { return isatty(STDOUT_FILENO) == 0; }

// Standard error leads where standard output does (2>&1, cron's mail), so that the program's
// complaints keep their place among its other lines when both go through the relay.
bool ErrorsGoWithTheTranscript() {
  struct stat output = StatusOf(STDOUT_FILENO);
  struct stat errors = StatusOf(STDERR_FILENO);
  return output.st_mode != 0 && errors.st_mode != 0 && output.st_dev == errors.st_dev &&
         output.st_ino == errors.st_ino;
}

// What one read gives: more may come, nothing now, or never again.
enum class Flow { kMore, kNoneNow, kEnded };

// One read of the program's output, passed on to standard output as it came and kept in
// `tail`; after a failed write, only kept.
Flow PassOn(int fd, OutputTail& tail, bool& passing) {
  char buffer[4096];
  ssize_t got = ReadRetrying(fd, buffer, sizeof buffer);
  if (got <= 0) return got < 0 && errno == EAGAIN ? Flow::kNoneNow : Flow::kEnded;
  std::string_view bytes(buffer, static_cast<size_t>(got));
  tail.Feed(bytes);
  if (passing) passing = WriteAll(STDOUT_FILENO, bytes);
  return Flow::kMore;
}

// In plain mode: the program shares this process's session and descriptors but standard
// output (and standard error where it is the same file), which is a pipe of this process's,
// passed on to standard output unchanged until the program ends, so that its last lines are
// known. Where no pipe can be made, it writes to standard output itself.
ProgramResult RunRelayingTheTranscript(const std::string& path, char* const* argv,
                                       char* const* envp) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return RunOnTheTerminal(nullptr, path, argv, envp);
  Descriptor ownEnd(ends[0]);
  Descriptor programEnd(ends[1]);
  fcntl(ownEnd.Get(), F_SETFL, fcntl(ownEnd.Get(), F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, programEnd.Get(), STDOUT_FILENO);
  if (ErrorsGoWithTheTranscript()) {
    posix_spawn_file_actions_adddup2(&actions, programEnd.Get(), STDERR_FILENO);
  }
  SpawnAttributes attributes(false);
  BreaksHandled breaksIgnored(IgnoringAction(), false);
  pid_t child = 0;
  int error = posix_spawn(&child, path.c_str(), &actions, attributes.Get(), argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  programEnd.Reset();
  if (error != 0) return {HostErrorStatus(error, HostCall::kStart, path), {}};
  // Readable once the program has ended.
  Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  OutputTail tail;
  bool passing = true;
  int outputFd = ownEnd.Get();
  int status = 0;
  for (;;) {
    pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR)) break;
    pollfd fds[2] = {{ended.Get(), POLLIN, 0}, {outputFd, POLLIN, 0}};
    int ready = poll(fds, 2, ended.Get() < 0 || outputFd < 0 ? kEndCheckMs : -1);
    if (ready > 0 && fds[1].revents != 0 && PassOn(outputFd, tail, passing) == Flow::kEnded) {
      outputFd = -1;
    }
  }
  // What it wrote before its end is still to be read; a process left behind is not waited for.
  for (size_t drained = 0; outputFd >= 0 && drained < kDrainLimit; drained += 4096) {
    if (PassOn(outputFd, tail, passing) != Flow::kMore) break;
  }
  ProgramEnd end = ProgramEndOf(status);
  end.outputSeen = true;
  end.lastLines = tail.Lines();
  return {{}, end};
}

}  // namespace

ProgramEnd ProgramEndOf(int waitStatus) {
  ProgramEnd end;
  if (WIFSIGNALED(waitStatus)) {
    end.signalNumber = WTERMSIG(waitStatus);
  } else if (WIFEXITED(waitStatus)) {
    end.exitCode = WEXITSTATUS(waitStatus);
  }
  return end;
}

ProgramResult HostProgramRunner::Run(std::string_view dosPath,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) {
  ResolvedPath program = ResolveDosPath(
      dosPath, [&environment](const char* name) { return LookUpEntry(environment, name); });
  if (program.dosCode != DosCode::kNone) return {LookupStatus(program), {}};
  std::vector<std::string> argv = arguments;
  argv.insert(argv.begin(), program.hostPath);
  std::vector<char*> argvPointers = PointerList(argv);
  // Another user's program must not get this run's terminal, descriptors or secrets.
  bool apart = apart_ == KeepApart::kAlways || WorksAsAnotherUser();
  if (!apart) {
    std::vector<char*> envPointers = PointerList(environment);
    if (terminal_ == nullptr && TranscriptCanBeRelayed()) {
      return RunRelayingTheTranscript(program.hostPath, argvPointers.data(), envPointers.data());
    }
    return RunOnTheTerminal(terminal_, program.hostPath, argvPointers.data(), envPointers.data());
  }
  std::vector<std::string> reduced = ReducedEnvironment(environment);
  std::vector<char*> envPointers = PointerList(reduced);
  SpawnAttributes attributes(true);
  return RunApart({program.hostPath, argvPointers.data(), envPointers.data(), attributes.Get()},
                  terminal_, output_);
}

DosStatus HostProgramRunner::CheckStart(std::string_view dosPath,
                                        const std::vector<std::string>& environment) {
  ResolvedPath program = ResolveDosPath(
      dosPath, [&environment](const char* name) { return LookUpEntry(environment, name); });
  if (program.dosCode != DosCode::kNone) return LookupStatus(program);
  struct stat status {};
  if (stat(program.hostPath.c_str(), &status) != 0) {
    return HostErrorStatus(errno, HostCall::kStart, program.hostPath);
  }
  // A directory cannot be started, whatever its execute bits say.
  if (S_ISDIR(status.st_mode)) return HostErrorStatus(EACCES, HostCall::kStart, program.hostPath);
  if (faccessat(AT_FDCWD, program.hostPath.c_str(), X_OK, AT_EACCESS) != 0) {
    return HostErrorStatus(errno, HostCall::kStart, program.hostPath);
  }
  return {};
}

}  // namespace cdonline
