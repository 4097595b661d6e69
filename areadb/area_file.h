// FAREA.DAT, moved record by record between the file and AreaBuffer, on the host's files. Record n
// occupies bytes (n - 1) * 4096 .. n * 4096 - 1. No operation returns a failure: each ends the run
// with its ErrorNumber (error_tables) at a location of the database unit. Each works on the
// current AreaSession (area_session.h), which holds the open files and the run lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "areadb/area_owner.h"  // the unit's parts that its callers meet too
#include "areadb/area_paths.h"
#include "platform/files/dos_fs.h"

namespace cdonline {

// The file number under which FAREA.DAT was last opened. Every opening takes the lowest
// number from 1 that no open file uses; closing leaves this value as it is.
extern std::int16_t AreaFileNumber;

// Opens FAREA.DAT under a new file number: read and write, else write-only, else read-only,
// sharing with other programs. A missing file in an existing directory is created empty first.
// Fails with 64 for * or ? in the path, else with the number of the last attempt's failure
// (76 for a missing \MWORK, 75 for access denied, ...).
// The run's first opening fixes which file FAREA.DAT is for the whole run and takes the run
// lock on it, held to the end of the session, so that no second run works on it at the same time
// (70 while another run holds it); other programs are not kept out. A later opening that
// finds another file under the name fails with 70 before anything is read or written.
void OpenAreaFile();

// Closes the file that AreaFileNumber names, if it is open. A file that was written is first
// flushed to its storage. A flush or close that fails ends the run: 61 when the storage is
// full, the device-fault number for an I/O error. After a written file is closed, the name
// FAREA.DAT must still name the run's file: 70 when another file has taken it (the writes
// went to the file that had it), the open's number when it cannot be told.
void CloseAreaFile();

// For n >= 1, reads record n into AreaBuffer in one transfer; what the file does not supply
// reads as zero bytes. 52 when the file is not open, 54 for a device, 75 when write-only.
void ReadArea(std::int16_t recordNumber);

// For n >= 1, writes all of AreaBuffer as record n in one transfer, lengthening the file if
// needed. 52 when not open, 54 for a device, 75 when read-only, 61 when the disk is full.
void WriteArea(std::int16_t recordNumber);

// The number of whole records (the length divided by 4096). 52 when not open.
std::int32_t CountAreas();

// The stamp of the contents of the file that AreaFileNumber names (DosFileSystem::
// StampContents): none when it is not open, is a device, or cannot be stamped. Never fails.
std::optional<ContentStamp> StampOfOpenAreaFile();

// OpenAreaFile, then ReadArea(n); nothing at all for n < 1.
void OpenAndReadArea(std::int16_t recordNumber);

// Fails with 70 unless `identity` is the file the run's first opening found (when there was
// one): a check of a file opened as FAREA.DAT by another way than OpenAreaFile.
void RequireTheRunsAreaFile(const FileIdentity& identity);

// Whether an opening of FAREA.DAT found its file system read-only (so it could be opened for
// reading only, or not be created): what a failure report should be explained with.
bool AreaFileOnReadOnlyMedium();

// For a run that only reads (AreaSession::readsOnly): whether FAREA.DAT is there, where a run
// would create it empty when it is not. Fails as an opening does otherwise (64 for a bad name,
// 76 for a missing \MWORK, ...).
bool AreaFileExists();

// For a run that only reads: fails with 75 at the location of a first write where FAREA.DAT
// cannot be opened for writing, as a run's first write would after the backup, with the
// host's reason. Opens it and closes it again; nothing is written.
void RequireAreaFileWritable();

// Shorter forms for a caller that moves one record at a time: operations of the database's
// own set, kept whole although neither program calls them (only the tests do). Like every opening,
// ReadAreaOnce and WriteAreaOnce take a new file number into AreaFileNumber; they close it again,
// so ReadArea, WriteArea and CountAreas then fail with 52 until the next opening. A file opened
// before stays open under its own number.

// WriteArea(n), then CloseAreaFile; nothing at all for n < 1 (the file stays open).
void WriteAreaAndClose(std::int16_t recordNumber);
// OpenAreaFile, ReadArea(n), CloseAreaFile; nothing at all for n < 1.
void ReadAreaOnce(std::int16_t recordNumber);
// OpenAreaFile, WriteArea(n), CloseAreaFile; nothing at all for n < 1.
void WriteAreaOnce(std::int16_t recordNumber);

}  // namespace cdonline
