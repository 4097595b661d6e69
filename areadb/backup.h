// The backup of FAREA.DAT as FAREA.006, made by the command interpreter that COMSPEC names
// (in the host's environment, through the host's program runner).
#pragma once

#include <string>
#include <vector>

#include "platform/services/program_runner.h"

namespace cdonline {

// "copy " DrivePrefix "\mwork\farea.dat " DrivePrefix "\mwork\farea.006"
std::string BackupCommandText();

// DrivePrefix + "\MWORK\FAREA.006", letters a..z in upper case.
std::string BackupFilePath();

// Runs BackupCommandText through the interpreter, then VerifyBackup. The interpreter's exit
// code is not asked for: the copy itself is what counts.
void BackupAreaFile();

// Takes in the record that ReadArea has just read into AreaBuffer, for a pass that reads the
// records from 1 in order (StartBackupDigest first, with FAREA.DAT open as AreaFileNumber, whose
// stamp it takes): the backup check then reads only FAREA.006 for those records and compares
// its digests with theirs, part by part (256 records a part), several parts at once where
// the file system is worth reading so. The digest belongs to the current AreaSession: without
// one taken in it, the check compares the two files byte for byte.
void StartBackupDigest();
void AddRecordToBackupDigest();

// Compares FAREA.006 with FAREA.DAT as it is now, length and every byte: while FAREA.DAT's
// stamp is still the one taken as the digest began, the records taken into the digest by a
// digest of FAREA.006's same bytes and the rest byte for byte; where it is not (another program
// wrote it since, or the file system gives no stamp), the two files byte for byte. Reads
// neither when the file system reports FAREA.006 a clone of FAREA.DAT (every stored extent
// shared) and FAREA.DAT's stamp is still the one taken as the digest began.
// Fails, so that no record is changed without a backup: with the number of the failed open or
// read (53 when FAREA.006 is missing, or is FAREA.DAT itself under another name), with 70 when
// FAREA.DAT is no longer the run's file, or with 57 when the two differ. Of the digest's parts
// the first one in the file that is not the same decides, and within it a failed read. Notes in
// the session whether FAREA.DAT's stamp was found changed, and that the check passed.
void VerifyBackup();

// Runs one command text as the interpreter's "/C" argument and waits for it. Fails with 5
// when the environment has no COMSPEC entry, 64 when its value is a bad file name, and with the
// number of the start failure (53 no such file, 76 no such directory, 75 access denied, 51 not a
// program, 7 out of memory) or of a device fault.
void RunCommand(const std::string& commandText);

// What RunCommand would meet at the start of the interpreter, checked without starting it:
// fails as RunCommand does where COMSPEC is missing or a bad name, or where the program it
// names is missing, in a missing directory, a directory, or not executable for this run.
void CheckInterpreterStart();

// How the interpreter that RunCommand ran last in the current AreaSession ended (an exit with 0
// before any ran).
const ProgramEnd& InterpreterEnd();

// The value of the entry named exactly COMSPEC, without the blanks after the equals sign.
const char* FindComspec(const std::vector<std::string>& environment);

}  // namespace cdonline
