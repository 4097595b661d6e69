// A program that runs with the caller's own rights only: never set-user-ID or set-group-ID,
// and, for a caller who is not root, without the capabilities it was started with.
#pragma once

namespace cdonline {

// The exit status of a program that refused to start with rights not its caller's.
inline constexpr int kRefusedStartStatus = 126;

// Call it first thing in main, before any file is opened or anything started; it returns
// only where the program may go on. A program started set-user-ID or set-group-ID (its real
// and effective user or group ids differ) is refused: one line on standard error,
// "PROGRAM: ...", and the end at once with kRefusedStartStatus, no exit handler run (nothing of
// the program has run yet). A caller whose user id is not 0 has its permitted, effective,
// inheritable and ambient capability sets emptied, so that a capability given to it
// (setpriv, a file capability) never reaches a file of the run; where they cannot be emptied
// it is refused the same way.
void StartWithOwnRights(const char* program);

}  // namespace cdonline
