// The backup of FAREA.DAT as FAREA.006, made by the command interpreter that COMSPEC names.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace cdonline {

// The runner that starts the interpreter; it must outlive the run.
void UseProgramRunner(ProgramRunner& runner);

// "copy " DrivePrefix "\mwork\farea.dat " DrivePrefix "\mwork\farea.006"
std::string BackupCommandText();

// Runs BackupCommandText through the interpreter. What the copy achieved is not examined.
void BackupAreaFile();

// Runs one command text as the interpreter's "/C" argument and waits for it. Fails with 5
// when the environment has no COMSPEC entry, 64 when its value is a bad file name, and with the
// number of the start failure (53 no such file, 76 no such directory, 75 access denied, 51 not a
// program, 7 out of memory) or of a device fault.
void RunCommand(const std::string& commandText);

// The value of the entry named exactly COMSPEC, without the blanks after the equals sign.
const char* FindComspec(const std::vector<std::string>& environment);

}  // namespace cdonline
