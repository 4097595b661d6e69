// The interpreter that COMSPEC names, checked before a run by root starts it.
#pragma once

namespace cdonline {

// For a run that is still the superuser (MWORK is root's, so no ids were changed): fails with
// 75 (access denied, and why on standard error) where anyone but the superuser could change the
// program COMSPEC names or a directory on the way to it, since the run would start whatever
// they put there as root. Nothing for any other run, and nothing where COMSPEC is missing or is
// a bad name (RunCommand reports those).
void RequireTrustedInterpreter();

}  // namespace cdonline
