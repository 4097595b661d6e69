#include "areadb/backup.h"

#include "areadb/area_file.h"
#include "areadb/error_tables.h"
#include "platform/environment.h"

namespace cdonline {
namespace {

constexpr ErrorLocation kNoComspec = MakeLocation(kDriverUnit, 10);
constexpr ErrorLocation kInterpreterFailed = MakeLocation(kDriverUnit, 11);
constexpr int kNoInterpreter = 5;
constexpr int kBadFileName = 64;

ProgramRunner* g_runner = nullptr;

}  // namespace

void UseProgramRunner(ProgramRunner& runner) { g_runner = &runner; }

std::string BackupCommandText() {
  return "copy " + DrivePrefix + "\\mwork\\farea.dat " + DrivePrefix + "\\mwork\\farea.006";
}

void BackupAreaFile() { RunCommand(BackupCommandText()); }

const char* FindComspec(const std::vector<std::string>& environment) {
  const char* value = LookUpEntry(environment, "COMSPEC");
  if (value == nullptr) return nullptr;
  while (*value == ' ') ++value;
  return value;
}

void RunCommand(const std::string& commandText) {
  const std::vector<std::string>& environment = ProcessEnvironment();
  const char* interpreter = FindComspec(environment);
  if (interpreter == nullptr) RaiseFailure(kNoInterpreter, kNoComspec);
  if (HasBadNameCharacter(interpreter)) RaiseFailure(kBadFileName, kInterpreterFailed);
  // The whole command text is passed: this host has no limit on a command tail.
  DosStatus status = g_runner->Run(interpreter, {"/C", commandText}, environment);
  if (!status.Ok()) RaiseDosFailure(status, kInterpreterFailed);
}

}  // namespace cdonline
