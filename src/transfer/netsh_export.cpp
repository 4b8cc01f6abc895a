// The export and the steps that make it count: staged, read, checked, put in place of the earlier
// set and recorded. A step that fails leaves the earlier files where they were whenever it can.
#include "transfer/netsh_export.h"

#include "platform/texts.h"
#include "platform/wide_text.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/earlier_sets.h"
#include "transfer/export_check.h"
#include "transfer/netsh_command.h"
#include "transfer/profile_file.h"
#include "transfer/profile_folder.h"
#include "transfer/saved_set.h"

namespace {

// The installer removes the adapter as soon as the backup has ended, and an export still starting
// or reading then finds no interface and saves nothing. An export takes a second or two; a minute
// leaves room for a slow machine and still ends a backup whose netsh hangs.
const DWORD EXPORT_WAIT_MS = 60000;

RunOutcome StagingFailed(const char* step, DWORD error) {
    TraceLine(TAG_INCOMPLETE "the export could not be %s (error %lu); the profile folder keeps the earlier files", step,
              static_cast<unsigned long>(error));
    return RunOutcome::PartlyDone;
}

// Adds to `earlier` the files at the folder's top that the adapter's last record names and that
// are not in it yet: the set an earlier backup saved, whatever its connection was called then.
DWORD AddRecordedFiles(const wchar_t* folder, const wchar_t* recordPath, const char* prefix, NameList& earlier) {
    NameList recorded;
    wchar_t connection[TEXT_CHARS];
    DWORD error = ERROR_SUCCESS;
    RecordState state = ReadSavedRecord(recordPath, prefix, recorded, connection, &error);
    if (state == RecordState::Unreadable) return error;
    for (size_t at = 0; at < recorded.used;) {
        const wchar_t* name = NextName(recorded, &at) + HASH_CHARS;
        bool listed = false;
        for (size_t e = 0; e < earlier.used && !listed;) listed = SameText(NextName(earlier, &e), name);
        wchar_t path[TEXT_CHARS];
        if (listed || !JoinPath(path, folder, name)) continue;
        DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (!AppendName(earlier, name)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
}

// Reads each exported file of `fresh`: its hash and name into `saved`, for the record, and the
// profile it holds into `profiles`, for the check. The error of the first that could not be read.
DWORD ReadExport(const wchar_t* staging, const NameList& fresh, const wchar_t* connection, NameList& saved,
                 NameList& profiles) {
    for (size_t at = 0; at < fresh.used;) {
        const wchar_t* name = NextName(fresh, &at);
        char hex[SHA256_HEX_CHARS + 1];
        wchar_t profile[TEXT_CHARS];
        bool named = false;
        DWORD error = ReadProfileFile(staging, name, hex, profile, &named);
        if (error != ERROR_SUCCESS) return error;
        if (!named) ProfileFromFileName(name, connection, profile);
        wchar_t entry[HASH_CHARS + TEXT_CHARS];
        WideLine(entry, HASH_CHARS + TEXT_CHARS).AddAscii(hex).Add(name);
        if (!AppendName(saved, entry) || !AppendName(profiles, profile)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
}

// The adapter's earlier files at the top (by the name netsh gives them, and by the adapter's last
// record, which still names them after the connection was renamed) are set aside, and the fresh
// ones take their place. False, with the line traced, when they did not; the earlier files then go
// back to the top and their record stays as it was, so that a restore still finds one whole set
// that its record vouches for.
bool PutInPlace(const wchar_t* folder, const wchar_t* staging, const wchar_t* recordPath, const WlanAdapter& adapter,
                const NameList& fresh) {
    NameList earlier;
    wchar_t kept[TEXT_CHARS];
    DWORD error = ListFiles(folder, L"*.xml", earlier, adapter.connection);
    if (error == ERROR_SUCCESS) error = AddRecordedFiles(folder, recordPath, adapter.prefix, earlier);
    if (error == ERROR_SUCCESS) error = SetAside(earlier, folder, folder, kept);
    if (error != ERROR_SUCCESS) {
        StagingFailed("put in place of the earlier one", error);
        return false;
    }
    error = MoveAllOrNone(fresh, staging, folder);
    if (error == ERROR_SUCCESS) return true;
    DWORD undo = earlier.used == 0 ? ERROR_SUCCESS : MoveNames(earlier, kept, folder);
    TraceLine(TAG_INCOMPLETE "the exported files could not all be moved into the profile folder (error %lu)%s",
              static_cast<unsigned long>(error),
              undo == ERROR_SUCCESS ? "; the profile folder keeps the earlier files" : "");
    return false;
}

// The export ended well. Its files are read and checked against the service's list before anything
// moves; an export that holds no profile displaces nothing. Otherwise the fresh set takes the place
// of the earlier one, and the record says what it is.
RunOutcome SaveExport(const wchar_t* folder, const wchar_t* staging, const WlanAdapter& adapter, bool* replaced) {
    NameList fresh;
    DWORD error = ListFiles(staging, L"*.xml", fresh);
    if (error != ERROR_SUCCESS) return StagingFailed("listed", error);
    wchar_t recordPath[FILE_PATH_CHARS];
    if (!SavedRecordPath(recordPath, folder, adapter.prefix))
        return StagingFailed("recorded under the prefix's name", ERROR_FILENAME_EXCED_RANGE);
    NameList saved;
    NameList profiles;
    error = ReadExport(staging, fresh, adapter.connection, saved, profiles);
    if (error != ERROR_SUCCESS) return StagingFailed("read", error);
    bool whole = CheckAgainstService(adapter, profiles);
    if (fresh.used == 0) {
        RemoveDirectoryW(staging);
        if (!whole) return RunOutcome::PartlyDone;
        // As after a restart with the adapter still empty: the last set that held profiles is
        // what a restore must find, so it stays where it is.
        TraceWithName(TAG_NO_PROFILES "netsh exported no profile of ", adapter.connection,
                      "; the files an earlier backup saved stay in place");
        return RunOutcome::NoProfiles;
    }
    if (!PutInPlace(folder, staging, recordPath, adapter, fresh)) return RunOutcome::PartlyDone;
    if (replaced != nullptr) *replaced = true;
    // Empty now; one that cannot be removed is emptied again by the next export.
    RemoveDirectoryW(staging);
    // The record of what is now at the top, which a restore vouches each file by.
    error = WriteSavedRecord(recordPath, adapter.prefix, adapter.connection, saved);
    if (error != ERROR_SUCCESS) {
        TraceLine(TAG_NOT_SAVED
                  "the record of the saved files could not be written (error %lu); a restore adds none "
                  "of them",
                  static_cast<unsigned long>(error));
        return RunOutcome::PartlyDone;
    }
    return whole ? RunOutcome::Done : RunOutcome::PartlyDone;
}

}  // namespace

RunOutcome ExportProfiles(const WlanAdapter& adapter, const wchar_t* folder, size_t folderLength, bool redirectionOff,
                          bool* replaced) {
    const char* what = "netsh wlan export profile";
    if (folderLength >= TEXT_CHARS) {
        TraceTooLong(what, nullptr, "folder path", folderLength, TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    if (HoldsQuote(adapter.connection)) {
        TraceRefusal(what, nullptr, "the connection name holds a double quote");
        return RunOutcome::PartlyDone;
    }
    wchar_t staging[TEXT_CHARS];
    size_t longest = StagingFolderIn(staging, folder);
    if (longest >= TEXT_CHARS) {
        TraceTooLong(what, nullptr, "export folder's search pattern", longest, TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    wchar_t cmdLine[COMMAND_CHARS];
    if (!BuildNetshCommand(cmdLine, what, "netsh wlan export profile folder", staging, L"", adapter.connection,
                           nullptr))
        return RunOutcome::PartlyDone;
    // Nothing is saved without the folder, and the uninstall that follows takes every profile.
    if (!EnsureProfileFolder(folder)) return RunOutcome::PartlyDone;
    DWORD error = PrepareStaging(folder, staging);
    if (error != ERROR_SUCCESS) return StagingFailed("prepared", error);
    // An export that could not start or had not ended when the wait did may have saved nothing:
    // the earlier files stay in place. Redirection is off only while netsh is found and started.
    if (!RunHiddenAndWait(cmdLine, EXPORT_WAIT_MS, redirectionOff)) return RunOutcome::PartlyDone;
    return SaveExport(folder, staging, adapter, replaced);
}
