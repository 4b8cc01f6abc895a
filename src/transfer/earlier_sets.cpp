// The staging folder and the kept folders under "Earlier": every file an export displaces is moved,
// never deleted, and a move that stops half way is undone.
#include "transfer/earlier_sets.h"

#include <cstdio>

#include "platform/private_access.h"
#include "platform/wide_text.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/profile_folder.h"

namespace {

const char STAGING_NAME[] = "Exporting";
const char KEPT_NAME[] = "Earlier";
enum { MAX_KEPT_FOLDERS = 9999 };

// Makes a new numbered folder under "<folder>\Earlier" for files set aside; false when none could be made.
bool MakeKeptFolder(const wchar_t* folder, wchar_t (&kept)[TEXT_CHARS], DWORD* error) {
    // Both paths are built at full length and then checked, so a cut path never reaches
    // CreateDirectoryW.
    wchar_t parent[TEXT_CHARS];
    WideLine p(parent, TEXT_CHARS);
    p.Add(folder).AddAscii("\\").AddAscii(KEPT_NAME);
    if (!p.Fits()) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    // From the second export on the parent is usually there already, which counts as success.
    if (!CreateDirectoryW(parent, PrivateAccess().Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = GetLastError();
        return false;
    }
    // Creating the folder is itself the test for a free number: with 1 and 2 taken, the third try
    // makes 3. A number freed by a removed folder is used again, so a higher number need not mean
    // a later set.
    for (int n = 1; n <= MAX_KEPT_FOLDERS; ++n) {
        char number[8];
        // At most four digits: always fits.
        (void)std::snprintf(number, sizeof number, "%d", n);
        WideLine k(kept, TEXT_CHARS);
        k.Add(parent).AddAscii("\\").AddAscii(number);
        if (!k.Fits()) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        if (CreateDirectoryW(kept, PrivateAccess().Attributes())) return true;
        // Only a taken number is worth another try; any other error would most likely repeat for
        // each number left.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = GetLastError();
            return false;
        }
    }
    *error = ERROR_ALREADY_EXISTS;
    return false;
}

}  // namespace

size_t StagingFolderIn(wchar_t (&staging)[TEXT_CHARS], const wchar_t* folder) {
    WideLine line(staging, TEXT_CHARS);
    line.Add(folder).AddAscii("\\").AddAscii(STAGING_NAME);
    // Counts the search pattern too: a folder of 20 characters gives 20 + 10 + 6 = 36.
    return line.Length() + WideLength(L"\\*.xml");
}

DWORD PrepareStaging(const wchar_t* folder, const wchar_t* staging) {
    if (CreateDirectoryW(staging, PrivateAccess().Attributes())) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return error;
    // The folder outlived an earlier run. It is used again as it stands, once the files in it have
    // moved to a numbered folder.
    NameList left;
    error = ListFiles(staging, L"*", left);
    if (error != ERROR_SUCCESS) return error;
    wchar_t kept[TEXT_CHARS];
    return SetAside(left, staging, folder, kept);
}

DWORD MoveNames(const NameList& names, const wchar_t* from, const wchar_t* to, size_t* moved, size_t count) {
    if (moved != nullptr) *moved = 0;
    // `at` is a position in characters, `n` counts names. Stopping at the first failure means the
    // names moved are exactly the first `*moved` of the list, which the undo in MoveAllOrNone
    // relies on.
    for (size_t at = 0, n = 0; at < names.used && n < count; ++n) {
        const wchar_t* name = NextName(names, &at);
        wchar_t source[TEXT_CHARS];
        wchar_t dest[TEXT_CHARS];
        if (!JoinPath(source, from, name) || !JoinPath(dest, to, name)) return ERROR_FILENAME_EXCED_RANGE;
        // MoveFileW does not replace an existing file, so a name already taken in `to` ends the
        // moves with an error.
        if (!MoveFileW(source, dest)) return GetLastError();
        if (moved != nullptr) ++*moved;
    }
    return ERROR_SUCCESS;
}

DWORD MoveAllOrNone(const NameList& names, const wchar_t* from, const wchar_t* to) {
    size_t moved = 0;
    DWORD error = MoveNames(names, from, to, &moved);
    if (error == ERROR_SUCCESS || moved == 0) return error;
    size_t back = 0;
    // If the third of five names fails, `moved` is 2 and just the first two go back. The caller
    // still gets the error of the first failure; a failed undo is only traced.
    DWORD undo = MoveNames(names, to, from, &back, moved);
    if (undo != ERROR_SUCCESS)
        TraceLine(TAG_INCOMPLETE "%lu of %lu profile files could not be moved back after a failed move (error %lu)",
                  static_cast<unsigned long>(moved - back), static_cast<unsigned long>(moved),
                  static_cast<unsigned long>(undo));
    return error;
}

DWORD SetAside(const NameList& names, const wchar_t* from, const wchar_t* folder, wchar_t (&kept)[TEXT_CHARS]) {
    kept[0] = L'\0';
    // Leaves `kept` empty and makes no numbered folder.
    if (names.used == 0) return ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    if (!MakeKeptFolder(folder, kept, &error)) return error;
    return MoveAllOrNone(names, from, kept);
}
