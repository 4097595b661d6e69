#include "app/run_scope.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/procedure_steps.h"

namespace cdonline {
namespace {

// The driver's own values of a run; the database's are the session's.
void ForgetRunValues() {
  CdNumber = 0;
  AreaCount = 0;
  RecordsChanged = 0;
  SignalsHeldInUpdate = 0;
}

}  // namespace

RunScope::RunScope(Host& host) : hostScope_(host) {
  ForgetRunValues();
  StartConsole();
}

RunScope::~RunScope() { ForgetRunValues(); }

}  // namespace cdonline
