// "ProfileBackup" beside the tool: the one folder every netsh backup writes and every restore adds
// from. Its path is built here alone, its entries listed here alone, and a missing one is made
// here, with an access list that only Administrators and SYSTEM may write through.
#pragma once
#include <cstddef>

#include "platform/texts.h"
#include "platform/wide_text.h"
#include "platform/win32.h"
#include "transfer/name_list.h"

// Turns `path`, whose first `toolFolderLength` characters are the tool's folder with its last
// backslash, into the profile folder's path (no backslash at its end). Returns the path's length;
// it fits only when that is below TEXT_CHARS, and a path that does not fit is cut.
size_t AppendProfileFolder(wchar_t (&path)[TEXT_CHARS], size_t toolFolderLength);

// Makes the profile folder when it is missing (one line says so) and leaves one that exists as
// it is. False, with a "[Not saved]" line, when it was missing and could not be made.
bool EnsureProfileFolder(const wchar_t* folder);

// "<folder>\<name>"; false when it would not fit. A found file's path may be longer than a path the
// tool builds (a name of 255 characters in a folder of 200): it is given the room of a command line
// that names it, and Windows, not the tool, says whether it opens.
enum { FILE_PATH_CHARS = COMMAND_CHARS };
template <size_t N>
bool JoinPath(wchar_t (&path)[N], const wchar_t* folder, const wchar_t* name) {
    WideLine line(path, N);
    line.Add(folder).AddAscii("\\").Add(name);
    return line.Fits();
}

// Which entries a listing takes.
struct EntryFilter {
    // Folders too (a restore hands every "*.xml" entry to netsh: what it is is netsh's affair).
    bool folders;
    // Given, only the names netsh gives that connection's files.
    const wchar_t* connection;
};

// Appends the entries of `folder` that match `mask` and `filter` to `names`. ERROR_SUCCESS when
// the listing was read whole. When the search could not begin, `*begun` is false and the error is
// the search's own: ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND without the
// folder. A listing cut short keeps what it found, and says why.
DWORD ListEntries(const wchar_t* folder, const wchar_t* mask, const EntryFilter& filter, NameList& names, bool* begun);
// The files of a folder the tool made, where nothing found is a whole listing too.
DWORD ListFiles(const wchar_t* folder, const wchar_t* mask, NameList& names, const wchar_t* connection = nullptr);
