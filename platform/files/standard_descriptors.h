// Standard input, output and error that a caller left closed.
#pragma once

namespace cdonline {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later can take the place of the screen or of its messages. Call it first thing in
// main. False when /dev/null cannot be opened.
bool OpenClosedStandardDescriptors();

}  // namespace cdonline
