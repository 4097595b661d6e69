// A run by the superuser works as the owner of MWORK, so that it can do there only what that
// owner could.
#pragma once

#include <string>

namespace cdonline {

// Before the run's first opening, for a run by the superuser: works from now on as the owner of
// DrivePrefix\MWORK, so that the run can do there only what that owner could. Fails with 75
// (access denied, and why on standard error) where that directory or one above it up to the
// drive's can be written by others, and with the number of the open's failure where the
// directory cannot be found (76, 68, ...). Does nothing for any other user.
void WorkAsAreaDirectoryOwner();

// The login name of MWORK's owner where WorkAsAreaDirectoryOwner refused a run by root on a
// directory of another user, whose own run would not be refused; else empty.
const std::string& RefusedAreaDirectoryOwner();

}  // namespace cdonline
