// In-memory host services for a test, in force while the object lives: one at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "areadb/area_session.h"
#include "platform/host/host.h"
#include "platform/process/process.h"
#include "tests/doubles/memory_console.h"
#include "tests/doubles/memory_dos_fs.h"
#include "tests/doubles/memory_run_identity.h"

namespace cdonline::testing {

// Records every program start and answers with `result` and, for a program that started,
// `end` (an exit with 0 unless a test sets another, such as a signal); `onRun` stands for what
// the program does (for example, the copy).
class RecordingRunner : public ProgramRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
  };
  ProgramResult Run(std::string_view dosPath, const std::vector<std::string>& arguments,
                    const std::vector<std::string>&) override {
    calls.push_back({std::string(dosPath), arguments});
    if (onRun) onRun();
    return {result, result.Ok() ? end : ProgramEnd{}};
  }
  // What a start would meet: the result a start gets, without a call recorded.
  DosStatus CheckStart(std::string_view, const std::vector<std::string>&) override {
    return result;
  }
  std::vector<Call> calls;
  DosStatus result;
  ProgramEnd end;
  std::function<void()> onRun;
};

enum class HostInstall { kNow, kByTheRun };

// The files are `files`, in memory, unless another file system is given (which must outlive
// the object); the run's identity is `identity`, in memory. The host and an AreaSession on it are
// in force for the object's lifetime, unless a run's scope is to install both
// (HostInstall::kByTheRun).
struct TestHost {
  explicit TestHost(ScreenSize size = {}, DosFileSystem* otherFiles = nullptr,
                    HostInstall install = HostInstall::kNow)
      : display(size),
        host{{otherFiles != nullptr ? *otherFiles : files,
              identity,
              runner,
              {"PATH=/bin", "COMSPEC=C:\\DOS\\COMMAND.COM"}},
             display,
             keyboard} {
    if (install == HostInstall::kNow) {
      scope.emplace(host);
      session.emplace();
    }
  }
  explicit TestHost(DosFileSystem& otherFiles) : TestHost({}, &otherFiles) {}
  MemoryDisplay display;
  ScriptedKeyboard keyboard;
  MemoryDosFileSystem files;
  MemoryRunIdentity identity;
  RecordingRunner runner;
  Host host;
  std::optional<HostScope> scope;
  std::optional<AreaSession> session;  // ends before the host scope

  // Ends the session (its files closed, its lock released) and starts another, as a second
  // run on the same host would.
  void StartNewSession() {
    session.reset();
    session.emplace();
  }
};

}  // namespace cdonline::testing
