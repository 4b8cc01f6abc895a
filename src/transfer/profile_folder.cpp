// The profile folder's path, its making and its listings.
#include "transfer/profile_folder.h"

#include <cstdio>

#include "platform/private_access.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/profile_file.h"

namespace {

const char PROFILE_FOLDER[] = "ProfileBackup";

}  // namespace

size_t AppendProfileFolder(wchar_t (&path)[TEXT_CHARS], size_t toolFolderLength) {
    WideLine line(path + toolFolderLength, TEXT_CHARS - toolFolderLength);
    line.AddAscii(PROFILE_FOLDER);
    return toolFolderLength + line.Length();
}

// Installers and zip tools often drop empty folders; netsh would then have nowhere to write, and
// the uninstall that follows would take the profiles with it. An existing folder is left as it is
// (the tool never empties it, nor changes who may write there). One the tool makes, and every
// folder it makes inside, only Administrators and SYSTEM may write to: a profile planted there
// would be added with administrator rights.
bool EnsureProfileFolder(const wchar_t* folder) {
    if (CreateDirectoryW(folder, PrivateAccess().Attributes())) {
        TraceWithName(TAG_CREATED "the profile folder ", folder, ", which was missing");
        return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return true;
    char tail[96];
    // Ten digits and fixed words: always fits.
    (void)std::snprintf(tail, sizeof tail, " was missing and could not be made: error %lu",
                        static_cast<unsigned long>(error));
    TraceWithName(TAG_NOT_SAVED "the profile folder ", folder, tail);
    return false;
}

DWORD ListEntries(const wchar_t* folder, const wchar_t* mask, const EntryFilter& filter, NameList& names, bool* begun) {
    *begun = false;
    wchar_t pattern[TEXT_CHARS];
    WideLine line(pattern, TEXT_CHARS);
    line.Add(folder).AddAscii("\\").Add(mask);
    if (!line.Fits()) return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError();
    *begun = true;
    DWORD error = ERROR_SUCCESS;
    do {
        if (!filter.folders && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (filter.connection != nullptr && !NamedForConnection(found.cFileName, filter.connection)) continue;
        if (!AppendName(names, found.cFileName)) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    } while (FindNextFileW(search, &found));
    // Only "no more files" ends a listing whole; any other failure leaves entries unseen.
    if (error == ERROR_SUCCESS) {
        DWORD last = GetLastError();
        if (last != ERROR_NO_MORE_FILES) error = last;
    }
    FindClose(search);
    return error;
}

DWORD ListFiles(const wchar_t* folder, const wchar_t* mask, NameList& names, const wchar_t* connection) {
    bool begun = false;
    DWORD error = ListEntries(folder, mask, EntryFilter{false, connection}, names, &begun);
    if (!begun && (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)) return ERROR_SUCCESS;
    return error;
}
