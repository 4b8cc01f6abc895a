// What a restore checks before it hands a file to netsh: that the adapter's record of the saved
// set is whole, that the file is named in it, and that its bytes are still the bytes that were
// saved. Each file that fails is named in one line; a file the record does not name is a
// stranger's (or an older connection's) and leaves the restore whole, a saved file that changed
// or went missing does not.
#pragma once
#include "outcome/run_outcome.h"
#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/name_list.h"
#include "transfer/saved_set.h"

// The adapter's record as a restore reads it, said in one line when it cannot vouch for every file:
// no record (a backup of an older version, or none at all), one not ours, or one cut short.
RecordState ReadRecordForRestore(const wchar_t* folder, const char* prefix, NameList& recorded,
                                 wchar_t (&connection)[TEXT_CHARS]);

// Whether a found file is the one the backup saved: named in the record with the same SHA-256. Its
// entry is marked as found.
bool CheckedOut(const wchar_t* folder, const wchar_t* fileName, NameList& recorded, WorkTally& tally);

// The recorded files that were never found in the folder: the restore is not whole.
void TraceRecordedMissing(const NameList& recorded, WorkTally& tally);
