// Fuzzes doscmd's command parsing: only "copy" with exactly two names is a copy, and no name
// holds a blank. The copy itself is not run: names are arbitrary host paths.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/doscmd/dos_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace cdonline;
  std::string text(reinterpret_cast<const char*>(data), size);
  DosCommand command = ParseDosCommand(text);
  if (command.kind == DosCommand::Kind::kCopy) {
    if (command.source.empty() || command.destination.empty()) std::abort();
    if (command.source.find(' ') != std::string::npos) std::abort();
    if (command.destination.find(' ') != std::string::npos) std::abort();
    if (text.find(command.source) == std::string::npos) std::abort();
  }
  if (command.kind != DosCommand::Kind::kCopy && (!command.source.empty())) std::abort();
  if (text.find_first_not_of(' ') == std::string::npos &&
      command.kind != DosCommand::Kind::kEmpty) {
    std::abort();
  }
  return 0;
}
