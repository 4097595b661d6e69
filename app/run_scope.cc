#include "app/run_scope.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/put_online.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"

namespace cdonline {
namespace {

void ForgetRunState() {
  ResetAreaFiles();  // closes what is still open, releases the lock, clears the drive prefix
  ResetBackupDigest();
  ForgetInterpreterEnd();
  CdNumber = 0;
  AreaCount = 0;
  RecordsChanged = 0;
  SignalsHeldInUpdate = 0;
}

}  // namespace

RunScope::RunScope(Host& host) : hostScope_(host) {
  ForgetRunState();
  StartConsole();
}

RunScope::~RunScope() { ForgetRunState(); }

}  // namespace cdonline
