// winsim kernel32: paths, files, folders and devices.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel_state.h"

namespace winsim {

using namespace kernel;

namespace {

// Keeps a file system in memory and answers the Win32 file calls from it. Normalize and
// upper-casing turn a path into the key under which a folder's entry list is kept, and a file's
// bytes lie in a separate map under the file's own key, so removing or moving a file has to update
// both. CreateFileA stores path, access and sharing in a handle, and ReadFile and WriteFile find
// the bytes again through that path. The API calls pass detail::Enter before they touch the files,
// so an injected fault leaves them unchanged. Wide calls convert to UTF-8 and run the ANSI twin,
// except MoveFileW, which does its own work.
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

namespace kernel {

// A path as the file calls see it: slashes as backslashes, no backslash at the end, and, as
// Windows resolves it, a relative path ("tools\x", ".\x", "\x", "C:x") taken from the current
// folder, with "." and ".." parts resolved. "X:" alone stays the drive's root, which is how the
// trailing backslash of "X:\" is kept here.
std::string Normalize(const std::string& path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    // An empty path stays empty and is not taken as the current folder.
    if (p.empty()) return p;
    bool unc = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
    bool drive = p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':';
    // A full path without a "\." in it has nothing to resolve. The test is coarse: "C:\a\.cfg"
    // also takes the long way round and comes out unchanged.
    if (drive && (p.size() == 2 || p[2] == '\\') && p.find("\\.") == std::string::npos) return p;
    // Device names such as "\\.\X" start with two backslashes too, so they leave here with their
    // "." intact.
    if (unc) return p;
    std::string base = k().currentFolder;
    std::string rest;
    if (drive) {
        // "C:x" is relative to the current folder when C is its drive, to C's root otherwise.
        bool sameDrive = !base.empty() && detail::Upper(base.substr(0, 2)) == detail::Upper(p.substr(0, 2));
        // Only a full path holding "\." gets here, so its parts are resolved from the drive's root
        // and the current folder plays no role.
        if (p.size() > 2 && p[2] == '\\') {
            base = p.substr(0, 2);
            rest = p.substr(3);
        } else {
            // With "C:\work" current, "C:x" gives "C:\work\x" and "D:x" gives "D:\x".
            base = sameDrive ? base : p.substr(0, 2);
            rest = p.substr(2);
        }
    } else if (p[0] == '\\') {
        if (base.size() > 2) base.resize(2);  // the current drive's root
        rest = p.substr(1);
    } else {
        rest = p;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    std::string root = base.substr(0, 2);
    // Skips the drive, the colon and the backslash: "C:\work" leaves "work", while a base that is
    // only "C:" leaves nothing.
    std::string under = base.size() > 3 ? base.substr(3) : "";
    // Joining before the split lets ".." climb out of the current folder: with "C:\work" current,
    // "..\tools\.\x" becomes "work\..\tools\.\x", whose parts end as "tools" and "x", giving
    // "C:\tools\x".
    std::string all = under.empty() ? rest : under + "\\" + rest;
    while (start <= all.size()) {
        size_t end = all.find('\\', start);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing left to drop, so "C:\..\x" is "C:\x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = root;
    for (const std::string& part : parts) out += "\\" + part;
    return out;
}

// Cuts the normalized path at its last backslash: "C:\a\b" gives "C:\a" and "b", and "C:\x" gives
// "C:", the form in which a root is used as a folder key. A bare "C:" has no backslash, so the
// folder is empty and the name is "C:".
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
    std::string p = Normalize(path);
    size_t slash = p.rfind('\\');
    if (slash == std::string::npos) {
        *folder = "";
        *name = p;
    } else {
        *folder = p.substr(0, slash);
        *name = p.substr(slash + 1);
    }
}

}  // namespace kernel

namespace {

// Whether an open with `share` lets another open with `access` in, as the platform decides it.
bool ShareAllows(DWORD share, DWORD access) {
    // Appending counts as writing. An access of 0 asks for neither right and passes whatever the
    // sharing.
    if ((access & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0 && (share & FILE_SHARE_WRITE) == 0) return false;
    if ((access & GENERIC_READ) != 0 && (share & FILE_SHARE_READ) == 0) return false;
    return true;
}

// Whether a new open of the file (upper-case path) fits beside every open of it now.
bool SharingAllows(const std::string& upperPath, DWORD access, DWORD share) {
    // Opens declared through HoldOpen have no handle, so they are checked apart from the handle
    // table.
    auto held = k().heldFiles.find(upperPath);
    if (held != k().heldFiles.end() &&
        (!ShareAllows(held->second.share, access) || !ShareAllows(share, held->second.access)))
        return false;
    return std::all_of(k().handles.begin(), k().handles.end(), [&](const std::pair<const uintptr_t, HandleObj>& h) {
        const HandleObj& o = h.second;
        if (o.kind != Kind::File || detail::Upper(Normalize(o.what)) != upperPath) return true;
        // The test runs both ways: the older open must share what the new one wants, and the new
        // one must share what the older one has. A reader sharing only FILE_SHARE_READ is refused
        // beside an open appender, even if the appender shares reading.
        return ShareAllows(o.share, access) && ShareAllows(share, o.access);
    });
}

}  // namespace

namespace kernel {

bool IsDriveRoot(const std::string& upperFolder) { return upperFolder.size() == 2 && upperFolder[1] == ':'; }

// A drive root exists whatever its letter, even with no entry list of its own; another folder
// exists when it has a list, be it empty.
bool FolderExists(const std::string& folder) {
    std::string u = detail::Upper(Normalize(folder));
    return IsDriveRoot(u) || k().folders.count(u) > 0;
}

// Returns a pointer into the folder's entry list, so adding or removing an entry in that folder
// can leave it dangling. Finds files and folders alike; the caller checks `dir`.
FsEntry* FindEntry(const std::string& path) {
    std::string folder, name;
    SplitPath(path, &folder, &name);
    auto it = k().folders.find(detail::Upper(folder));
    if (it == k().folders.end()) return nullptr;
    for (FsEntry& e : it->second)
        if (detail::EqualNoCase(e.name, name)) return &e;
    return nullptr;
}

// Creates missing parent folders as well, one level per recursion, until it meets a folder that
// exists or the drive root. API calls that must fail on a missing parent therefore have to test
// FolderExists first.
void AddEntry(const std::string& path, bool dir) {
    std::string folder, name;
    SplitPath(path, &folder, &name);
    // cppcheck-suppress knownConditionTrueFalse ; it takes both texts for still empty, but SplitPath wrote them
    if (name.empty()) return;
    // cppcheck-suppress knownConditionTrueFalse ; as above
    if (!folder.empty() && !FolderExists(folder)) AddEntry(folder, true);
    // A name already taken is left as it is, even when the existing entry is of the other kind.
    if (FindEntry(path)) return;
    k().folders[detail::Upper(folder)].push_back(FsEntry{name, dir, k().seq++});
    // The indexing alone creates the empty list that makes FolderExists true for the new folder.
    if (dir) k().folders[detail::Upper(Normalize(path))];
}

}  // namespace kernel

// Device names are compared as upper-case text and not normalized. Adding one twice keeps a single
// entry, so one RemoveDevice is enough.
void AddDevice(const std::string& path) {
    std::string u = detail::Upper(path);
    if (std::find(k().devices.begin(), k().devices.end(), u) == k().devices.end()) k().devices.push_back(u);
}
void RemoveDevice(const std::string& path) {
    std::string u = detail::Upper(path);
    k().devices.erase(std::remove(k().devices.begin(), k().devices.end(), u), k().devices.end());
}
void AddDirectory(const std::string& path) { AddEntry(path, true); }
void AddFile(const std::string& path) { AddEntry(path, false); }
// Replaces the bytes of a file that exists; its entry keeps its place and sequence number.
void AddFile(const std::string& path, const std::string& bytes) {
    if (!FindEntry(path)) AddEntry(path, false);
    k().fileData[detail::Upper(Normalize(path))] = bytes;
}
// True for a folder as well, since any entry counts.
bool FileExists(const std::string& path) { return FindEntry(path) != nullptr; }
// Folder paths appear in upper case and entry names as they were created, with a backslash after a
// folder's name. File contents are left out, so two dumps can be equal while the bytes differ.
std::string FileSystemDump() {
    std::string out;
    for (const auto& folder : k().folders)
        for (const FsEntry& e : folder.second) out += folder.first + "\\" + e.name + (e.dir ? "\\\n" : "\n");
    for (const std::string& d : k().devices) out += "device " + d + "\n";
    return out;
}
// A missing file and an empty one both give an empty string; FileExists tells them apart.
std::string FileBytes(const std::string& path) {
    auto it = k().fileData.find(detail::Upper(Normalize(path)));
    return it == k().fileData.end() ? std::string() : it->second;
}
// Acts as an open by someone else: CreateFileA weighs it for sharing, but it has no handle to
// close or count. A second call for the same path replaces the first.
void HoldOpen(const std::string& path, DWORD access, DWORD share) {
    k().heldFiles[detail::Upper(Normalize(path))] = HeldFile{access, share};
}
void SetCurrentFolder(const std::string& path) {
    k().currentFolder = Normalize(path);
    if (!FolderExists(path)) AddEntry(path, true);
}

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    std::string path = lpFileName ? lpFileName : "";
    // Recorded ahead of the fault check, so failed opens appear in the timeline too.
    if (detail::Recording()) {
        char detail[160];
        // Six fields of at most ten characters each and fixed words: always fits.
        (void)std::snprintf(detail, sizeof detail, " access=0x%08X share=0x%X sa=%s disp=%u flags=0x%X template=%s",
                            dwDesiredAccess, dwShareMode, sa ? "set" : "null", dwCreationDisposition,
                            dwFlagsAndAttributes, hTemplateFile ? "set" : "null");
        Record("create-file", path + detail);
    }
    if (DWORD e = detail::Enter("CreateFileA")) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    // Devices are matched by name alone; disposition and sharing are not looked at.
    if (path.compare(0, 4, "\\\\.\\") == 0) {
        std::string u = detail::Upper(path);
        if (std::find(k().devices.begin(), k().devices.end(), u) == k().devices.end()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(0);
        return NewHandle(Kind::Device, path);
    }
    FsEntry* e = FindEntry(path);
    if (e && e->dir) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder, name;
    SplitPath(path, &folder, &name);
    switch (dwCreationDisposition) {
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        if (!e) {
            // The error tells a missing file in an existing folder from a missing folder.
            SetLastError(FolderExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        break;
    case CREATE_NEW:
        if (e) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        [[fallthrough]];
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Without this test AddEntry would create the missing folders and the open would succeed.
        if (!FolderExists(folder)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (!e) AddEntry(path, false);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string upper = detail::Upper(Normalize(path));
    if (!SharingAllows(upper, dwDesiredAccess, dwShareMode)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Comes after the sharing check so that a refused open does not empty the file. Only the bytes
    // go; the entry stays, and absent bytes read as an empty file. OPEN_ALWAYS keeps the contents.
    if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) k().fileData.erase(upper);
    SetLastError(0);
    HANDLE h = NewHandle(Kind::File, path);
    // NewHandle takes no access or sharing, so they are filled in here; later opens and the read
    // and write calls depend on them.
    HandleObj& o = k().handles[reinterpret_cast<uintptr_t>(h)];
    o.access = dwDesiredAccess;
    o.share = dwShareMode;
    return h;
}

namespace {
// The open file behind a handle, after the call's fault check; null with the last error set when
// the call is faulted or the handle is no open file.
HandleObj* OpenFileFor(const char* function, HANDLE file) {
    // The fault goes first, so an injected error is reported even for a bad handle.
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return nullptr;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(file));
    if (it == k().handles.end() || it->second.kind != Kind::File) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}
}  // namespace

// Only writes at the end are modelled: the tool opens its log for appending and nothing else for
// writing. A write through any other handle stops the test, as a file position is not kept.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    // Cleared before any check, so a call that fails reports no bytes written.
    if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
    HandleObj* file = OpenFileFor("WriteFile", hFile);
    if (file == nullptr) return FALSE;
    // Of the two write rights exactly FILE_APPEND_DATA must be set: a handle with GENERIC_WRITE
    // added stops the test, as does one opened only for reading.
    if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr ||
        (file->access & (GENERIC_WRITE | FILE_APPEND_DATA)) != FILE_APPEND_DATA) {
        (void)std::fprintf(stderr,
                           "winsim: WriteFile is modelled only for a handle opened with FILE_APPEND_DATA alone, "
                           "without OVERLAPPED and with a count (%s)\n",
                           file->what.c_str());
        std::abort();
    }
    // The bytes belong to the path, not the handle, so other handles on the file see the write at
    // once. The first write creates the record.
    std::string& data = k().fileData[detail::Upper(Normalize(file->what))];
    data.append(static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite);
    *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    if (detail::Recording()) Record("write-file", file->what + " " + std::to_string(nNumberOfBytesToWrite));
    return TRUE;
}

// Reads from where the last read through the same handle ended; at the end of the file it succeeds
// with no byte read, as Windows does.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
    HandleObj* file = OpenFileFor("ReadFile", hFile);
    if (file == nullptr) return FALSE;
    if ((file->access & GENERIC_READ) == 0 || lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string& data = k().fileData[detail::Upper(Normalize(file->what))];
    // The file may have been emptied through another open since the last read. With 3 bytes left
    // and readAt at 10, `at` becomes 3 and nothing is read; unclamped, the subtraction below would
    // wrap round.
    size_t at = std::min(file->readAt, data.size());
    // With 10 bytes and `at` at 8, a request for 4 yields 2, and the next one yields 0.
    size_t n = std::min(static_cast<size_t>(nNumberOfBytesToRead), data.size() - at);
    std::memcpy(lpBuffer, data.data() + at, n);
    file->readAt = at + n;
    *lpNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES sa) {
    if (DWORD e = detail::Enter("CreateDirectoryA")) {
        SetLastError(e);
        return FALSE;
    }
    std::string folder, name;
    SplitPath(lpPathName, &folder, &name);
    if (FindEntry(lpPathName)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Only the last level is created here, whereas AddEntry would make the parents too.
    if (!FolderExists(folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    AddEntry(lpPathName, true);
    k().folderAccess[detail::Upper(Normalize(lpPathName))] = AccessText(sa);
    return TRUE;
}

// Shared by RemoveDirectoryA and DeleteFileA, with `dir` naming the kind expected. An entry of the
// other kind gives ERROR_ACCESS_DENIED, a missing one ERROR_FILE_NOT_FOUND. `e` is stale once the
// entry is erased.
static BOOL RemoveEntry(LPCSTR path, bool dir) {
    FsEntry* e = FindEntry(path);
    if (!e || e->dir != dir) {
        SetLastError(e ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string upper = detail::Upper(Normalize(path));
    if (dir && !k().folders[upper].empty()) {
        SetLastError(145);  // ERROR_DIR_NOT_EMPTY
        return FALSE;
    }
    std::string folder, name;
    SplitPath(path, &folder, &name);
    auto& entries = k().folders[detail::Upper(folder)];
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const FsEntry& x) { return detail::EqualNoCase(x.name, name); }),
                  entries.end());
    // The folder's own list must go along with its entry in the parent, or FolderExists would
    // still find it.
    if (dir) k().folders.erase(upper);
    if (!dir) k().fileData.erase(upper);  // a file made again under the name starts empty
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    if (DWORD e = detail::Enter("RemoveDirectoryA")) {
        SetLastError(e);
        return FALSE;
    }
    return RemoveEntry(lpPathName, true);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (DWORD e = detail::Enter("DeleteFileA")) {
        SetLastError(e);
        return FALSE;
    }
    return RemoveEntry(lpFileName, false);
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    if (DWORD e = detail::Enter("GetFileAttributesA")) {
        SetLastError(e);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A root has no parent folder to be listed in, so it is answered before the entry lookup.
    if (IsDriveRoot(detail::Upper(Normalize(lpFileName)))) return FILE_ATTRIBUTE_DIRECTORY;
    FsEntry* e = FindEntry(lpFileName);
    if (!e) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return e->dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    std::string path = detail::Utf8(lpFileName);
    // The ANSI twin does the work and its Enter counts the call under the wide name. `path`
    // outlives the call, which keeps the c_str() pointer valid.
    return AsWide("CreateFileW", [&] {
        return CreateFileA(path.c_str(), dwDesiredAccess, dwShareMode, sa, dwCreationDisposition, dwFlagsAndAttributes,
                           hTemplateFile);
    });
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES sa) {
    std::string path = detail::Utf8(lpPathName);
    return AsWide("CreateDirectoryW", [&] { return CreateDirectoryA(path.c_str(), sa); });
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    std::string path = detail::Utf8(lpPathName);
    return AsWide("RemoveDirectoryW", [&] { return RemoveDirectoryA(path.c_str()); });
}

// Files only, within the machine's one volume: the destination's folder must exist and the name
// there must be free, as MoveFileW without flags asks.
BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    if (DWORD e = detail::Enter("MoveFileW")) {
        SetLastError(e);
        return FALSE;
    }
    std::string from = lpExistingFileName ? detail::Utf8(lpExistingFileName) : std::string();
    std::string to = lpNewFileName ? detail::Utf8(lpNewFileName) : std::string();
    FsEntry* e = FindEntry(from);
    if (!e) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (e->dir) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string toFolder, toName, fromFolder, fromName;
    SplitPath(to, &toFolder, &toName);
    SplitPath(from, &fromFolder, &fromName);
    if (!FolderExists(toFolder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The last check before anything changes, so a refused move leaves the source in place.
    if (FindEntry(to)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    auto& entries = k().folders[detail::Upper(fromFolder)];
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const FsEntry& x) { return detail::EqualNoCase(x.name, fromName); }),
                  entries.end());
    // The file gets a new sequence number under its new name, as a newly created one would.
    AddEntry(to, false);
    // The file's bytes go with it: what a program wrote is what it finds under the new name.
    auto data = k().fileData.find(detail::Upper(Normalize(from)));
    // A file that never had bytes has no record, and then there is nothing to carry over.
    if (data != k().fileData.end()) {
        // Taken out before the erase, which destroys the record `data` points to.
        std::string bytes = std::move(data->second);
        k().fileData.erase(data);
        k().fileData[detail::Upper(Normalize(to))] = std::move(bytes);
    }
    Record("move-file", detail::Recording() ? Normalize(from) + " -> " + Normalize(to) : std::string());
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    std::string path = detail::Utf8(lpFileName);
    return AsWide("DeleteFileW", [&] { return DeleteFileA(path.c_str()); });
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    std::string path = detail::Utf8(lpFileName);
    return AsWide("GetFileAttributesW", [&] { return GetFileAttributesA(path.c_str()); });
}
