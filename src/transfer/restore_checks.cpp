// The restore's checks of each found file against the saved set's record.
#include "transfer/restore_checks.h"

#include <cstdio>

#include "platform/wide_text.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/netsh_command.h"
#include "transfer/profile_file.h"
#include "transfer/profile_folder.h"

namespace {

// The mark of an entry whose file was found: its hash is no longer needed, and '*' is no hex digit.
const wchar_t FOUND_MARK = L'*';

}  // namespace

// The caller must go by the returned state, not by whether `recorded` is empty: an Unreadable
// record may already have put in the entries read before the bad line.
RecordState ReadRecordForRestore(const wchar_t* folder, const char* prefix, NameList& recorded,
                                 wchar_t (&connection)[TEXT_CHARS]) {
    wchar_t path[FILE_PATH_CHARS];
    DWORD error = ERROR_SUCCESS;
    // A path that cannot be built (an empty prefix, or one too long for the buffer) counts as
    // Missing. ReadSavedRecord is then not called, so `connection` keeps whatever the caller had
    // in it.
    RecordState state = SavedRecordPath(path, folder, prefix)
                            ? ReadSavedRecord(path, prefix, recorded, connection, &error)
                            : RecordState::Missing;
    switch (state) {
    case RecordState::Whole:
        break;
    case RecordState::Missing:
        TraceLine(TAG_INCOMPLETE "no record of a backup of %s names the profile files; none is added", prefix);
        break;
    case RecordState::NotOurs:
        TraceLine(TAG_INCOMPLETE "the record of the saved files is not one this tool wrote for %s; no file is added",
                  prefix);
        break;
    case RecordState::Unreadable:
        TraceLine(TAG_INCOMPLETE "the record of the saved files could not be read (error %lu); no file is added",
                  static_cast<unsigned long>(error));
        break;
    // The entries read before the break stay in `recorded`, so those files can still be checked
    // and added. A line too long for the reader ends up here as ERROR_INVALID_DATA.
    case RecordState::CutShort:
        TraceLine(TAG_INCOMPLETE
                  "the record of the saved files ends early (error %lu); only the files it names are added",
                  static_cast<unsigned long>(error));
        break;
    }
    return state;
}

// Call it once for each found file: the mark overwrites the first hash digit, so a second check of
// the same entry would fail on digit 0. The name behind the hash stays intact, and FindSaved still
// matches it.
bool CheckedOut(const wchar_t* folder, const wchar_t* fileName, NameList& recorded, WorkTally& tally) {
    wchar_t* entry = FindSaved(recorded, fileName);
    if (entry == nullptr) {
        TraceAddLine(TAG_NOT_ADDED "", fileName, ": no backup of this adapter saved it");
        return false;
    }
    char hex[SHA256_HEX_CHARS + 1];
    wchar_t profile[TEXT_CHARS];
    bool named = false;
    DWORD error = ReadProfileFile(folder, fileName, hex, profile, &named);
    bool same = error == ERROR_SUCCESS;
    // Both sides are lower-case hex, as ReadFileLine refuses capitals, so digits compare exactly.
    // After a failed read `same` is already false and `hex` is not looked at.
    for (int i = 0; same && i < HASH_CHARS; ++i) same = entry[i] == static_cast<wchar_t>(hex[i]);
    // Marked even when the check failed, since the file was there; otherwise TraceRecordedMissing
    // would report it a second time as missing.
    entry[0] = FOUND_MARK;
    if (same) return true;
    tally.LeftUndone();
    char tail[96];
    if (error != ERROR_SUCCESS)
        // Ten digits and fixed words: always fits.
        (void)std::snprintf(tail, sizeof tail, " could not be read to check it (error %lu); not added",
                            static_cast<unsigned long>(error));
    else
        (void)std::snprintf(tail, sizeof tail, " is not the file the backup saved (its SHA-256 differs); not added");
    TraceAddLine(TAG_INCOMPLETE "", fileName, tail);
    return false;
}

// Run it only after every found file has been through CheckedOut, because an entry without the
// mark is taken as missing.
void TraceRecordedMissing(const NameList& recorded, WorkTally& tally) {
    for (size_t at = 0; at < recorded.used;) {
        // NextName moves `at` on to the following entry, so the loop has no step of its own and
        // the `continue` below cannot stall it.
        const wchar_t* entry = NextName(recorded, &at);
        if (entry[0] == FOUND_MARK) continue;
        tally.LeftUndone();
        TraceAddLine(TAG_INCOMPLETE "", entry + HASH_CHARS,
                     " is in the record of the last backup and not in the profile folder");
    }
}
