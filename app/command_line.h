// The command line: the drive prefix and the Offline CD number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cdonline {

// The Offline CD number; 1..9999 once ParseCommandLine has returned.
extern std::int16_t CdNumber;

// `text` is the command line: the arguments after the program name, joined with one blank each.
// Sets DrivePrefix (the text before the first blank) and CdNumber (the rest, converted and
// rounded). Ends the run with "Missing command line arguments!" or "Invalid Offline CD
// number!", or with failure 6 when the number does not fit 16 bits; returns otherwise.
void ParseCommandLine(std::string_view text);

}  // namespace cdonline
