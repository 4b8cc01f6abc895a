// winsim kernel32: last error, the virtual clock's Sleep, files, folders and devices, directory
// search, the executable's path, the version record, kernel32's optional exports, WOW64
// redirection and process starts.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace winsim {
namespace {

enum class Kind { File, Device, Search, Process, Thread, Mutex };

struct FsEntry {
    std::string name;  // as created
    bool dir;
    long seq;
};

struct Search {
    std::vector<FsEntry> matches;
    size_t next = 0;
};

struct HandleObj {
    Kind kind;
    std::string what;
    std::shared_ptr<Search> search;
    DWORD endsAt = 0;      // a process: when it ends (its handle is signalled)
    bool endless = false;  // a process that never ends
    DWORD access = 0;      // a file: the access and share mode it was opened with
    DWORD share = 0;
    DWORD exitCode = 0;  // a process: what it exits with once it has ended
};

struct HeldFile {
    DWORD access;
    DWORD share;
};

struct Kernel {
    std::map<uintptr_t, HandleObj> handles;
    uintptr_t nextHandle = 0x2000;
    std::map<std::string, std::vector<FsEntry>> folders;  // upper-case folder path -> entries
    std::map<std::string, std::vector<std::string>> listingOrder;
    long seq = 0;
    std::vector<std::string> devices;  // upper-case paths
    std::string moduleFileName = "C:\\Program Files\\Corvane\\corvane.exe";
    DWORD forcedModuleLength = 0;
    DWORD forcedModuleError = 0;
    Version version;
    bool wow64 = false;
    std::vector<std::string> removedExports;
    bool kernel32Loadable = true;
    bool redirectionOff = false;
    std::vector<ProcessStart> processes;
    std::map<std::string, DWORD> failingPrograms;
    DWORD lastErrorAfterStart = 0;
    DWORD nextPid = 1000;
    std::string commandLine = "corvane.exe";
    std::vector<char> commandLineBuf;
    std::function<DWORD(const std::string&)> onStart;
    // Named mutexes by upper-case name: who holds each. Another process's hold ends at a virtual
    // time (INFINITE: never), then as released or as abandoned.
    struct MutexState {
        bool ours = false;
        bool othersHold = false;
        DWORD othersUntil = 0;
        bool othersAbandon = false;
    };
    std::map<std::string, MutexState> mutexes;
    std::map<std::string, DWORD> runTimes;   // upper-case program name -> milliseconds
    std::map<std::string, DWORD> exitCodes;  // upper-case program name -> exit code
    std::string currentFolder = "C:\\Users\\Public\\Downloads";
    std::map<std::string, std::string> environment{{"PATH", "C:\\Windows\\system32;C:\\Windows"}};
    UINT ansiCodePage = 1252;
    std::map<std::string, std::string> fileData;  // upper-case path -> bytes written
    std::map<std::string, HeldFile> heldFiles;    // upper-case path -> another program's open
    SYSTEMTIME localTimeAtStart{2026, 3, 6, 14, 9, 26, 53, 0};
};

// The state, and whether it is still exactly as ResetKernel left it. Every use goes through k(),
// which takes the state as changed; a Reset then skips a kernel that nothing has used since.
struct KernelSlot {
    Kernel state;
    bool fresh = false;
};

KernelSlot& slot() {
    static KernelSlot s;
    return s;
}

Kernel& k() {
    KernelSlot& s = slot();
    s.fresh = false;
    return s.state;
}

HMODULE const kKernel32 = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7c800000));
HMODULE const kExe = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));

HANDLE NewHandle(Kind kind, const std::string& what, std::shared_ptr<Search> s = nullptr) {
    uintptr_t h = k().nextHandle;
    k().nextHandle += 4;
    k().handles[h] = HandleObj{kind, what, std::move(s)};
    return reinterpret_cast<HANDLE>(h);
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A path as the file calls see it: slashes as backslashes, no backslash at the end, and, as
// Windows resolves it, a relative path ("tools\x", ".\x", "\x", "C:x") taken from the current
// folder, with "." and ".." parts resolved. "X:" alone stays the drive's root, which is how the
// trailing backslash of "X:\" is kept here.
std::string Normalize(const std::string& path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    if (p.empty()) return p;
    bool unc = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
    bool drive = p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':';
    if (drive && (p.size() == 2 || p[2] == '\\') && p.find("\\.") == std::string::npos) return p;
    if (unc) return p;
    std::string base = k().currentFolder;
    std::string rest;
    if (drive) {
        // "C:x" is relative to the current folder when C is its drive, to C's root otherwise.
        bool sameDrive = !base.empty() && detail::Upper(base.substr(0, 2)) == detail::Upper(p.substr(0, 2));
        if (p.size() > 2 && p[2] == '\\') {
            base = p.substr(0, 2);
            rest = p.substr(3);
        } else {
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
    std::string under = base.size() > 3 ? base.substr(3) : "";
    std::string all = under.empty() ? rest : under + "\\" + rest;
    while (start <= all.size()) {
        size_t end = all.find('\\', start);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(start, end - start);
        if (part == "..") {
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

// Whether an open with `share` lets another open with `access` in, as the platform decides it.
bool ShareAllows(DWORD share, DWORD access) {
    if ((access & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0 && (share & FILE_SHARE_WRITE) == 0) return false;
    if ((access & GENERIC_READ) != 0 && (share & FILE_SHARE_READ) == 0) return false;
    return true;
}

// Whether a new open of the file (upper-case path) fits beside every open of it now.
bool SharingAllows(const std::string& upperPath, DWORD access, DWORD share) {
    auto held = k().heldFiles.find(upperPath);
    if (held != k().heldFiles.end() &&
        (!ShareAllows(held->second.share, access) || !ShareAllows(share, held->second.access)))
        return false;
    return std::all_of(k().handles.begin(), k().handles.end(), [&](const std::pair<const uintptr_t, HandleObj>& h) {
        const HandleObj& o = h.second;
        if (o.kind != Kind::File || detail::Upper(Normalize(o.what)) != upperPath) return true;
        return ShareAllows(o.share, access) && ShareAllows(share, o.access);
    });
}

bool IsDriveRoot(const std::string& upperFolder) { return upperFolder.size() == 2 && upperFolder[1] == ':'; }

bool FolderExists(const std::string& folder) {
    std::string u = detail::Upper(Normalize(folder));
    return IsDriveRoot(u) || k().folders.count(u) > 0;
}

FsEntry* FindEntry(const std::string& path) {
    std::string folder, name;
    SplitPath(path, &folder, &name);
    auto it = k().folders.find(detail::Upper(folder));
    if (it == k().folders.end()) return nullptr;
    for (FsEntry& e : it->second)
        if (detail::EqualNoCase(e.name, name)) return &e;
    return nullptr;
}

void AddEntry(const std::string& path, bool dir) {
    std::string folder, name;
    SplitPath(path, &folder, &name);
    // cppcheck-suppress knownConditionTrueFalse ; it takes both texts for still empty, but SplitPath wrote them
    if (name.empty()) return;
    // cppcheck-suppress knownConditionTrueFalse ; as above
    if (!folder.empty() && !FolderExists(folder)) AddEntry(folder, true);
    if (FindEntry(path)) return;
    k().folders[detail::Upper(folder)].push_back(FsEntry{name, dir, k().seq++});
    if (dir) k().folders[detail::Upper(Normalize(path))];
}

// Wildcard match of a file name against a mask with * and ?, ignoring ASCII case.
bool MaskMatch(const char* mask, const char* name) {
    if (*mask == 0) return *name == 0;
    if (*mask == '*') return MaskMatch(mask + 1, name) || (*name && MaskMatch(mask, name + 1));
    if (*name == 0) return false;
    if (*mask == '?' ||
        std::toupper(static_cast<unsigned char>(*mask)) == std::toupper(static_cast<unsigned char>(*name)))
        return MaskMatch(mask + 1, name + 1);
    return false;
}

void FillFind(const FsEntry& e, LPWIN32_FIND_DATAA fd) {
    std::memset(fd, 0, sizeof(*fd));
    fd->dwFileAttributes = e.dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    std::strncpy(fd->cFileName, e.name.c_str(), MAX_PATH - 1);
}

bool ExportRemoved(const std::string& name) {
    const auto& r = k().removedExports;
    return std::find(r.begin(), r.end(), name) != r.end();
}

// A failing call leaves the flag as the caller had it and says why in the last error.
BOOL WINAPI SimIsWow64Process(HANDLE, PBOOL flag) {
    if (DWORD e = detail::Enter("IsWow64Process")) {
        SetLastError(e);
        return FALSE;
    }
    *flag = k().wow64 ? TRUE : FALSE;
    return TRUE;
}

// A failing call changes nothing: redirection stays on and the saved value is not written.
BOOL WINAPI SimWow64Disable(PVOID* oldValue) {
    if (DWORD e = detail::Enter("Wow64DisableWow64FsRedirection")) {
        SetLastError(e);
        return FALSE;
    }
    *oldValue = reinterpret_cast<PVOID>(static_cast<uintptr_t>(k().redirectionOff ? 0x2 : 0x1));
    k().redirectionOff = true;
    Record("redirect-off", "");
    return TRUE;
}

// A failing call leaves redirection off, as it was.
BOOL WINAPI SimWow64Revert(PVOID oldValue) {
    if (DWORD e = detail::Enter("Wow64RevertWow64FsRedirection")) {
        SetLastError(e);
        return FALSE;
    }
    uintptr_t v = reinterpret_cast<uintptr_t>(oldValue);
    if (v != 0x1 && v != 0x2) {
        Record("redirect-on", "invalid saved value");
        return FALSE;
    }
    k().redirectionOff = (v == 0x2);
    Record("redirect-on", "");
    return TRUE;
}

template <typename F>
FARPROC AsFarProc(F f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

std::string ProgramOf(const std::string& cmd) {
    size_t i = 0;
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    std::string tok;
    if (i < cmd.size() && cmd[i] == '"') {
        size_t end = cmd.find('"', i + 1);
        tok = cmd.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    } else {
        size_t end = cmd.find_first_of(" \t", i);
        tok = cmd.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    size_t slash = tok.find_last_of("\\/");
    if (slash != std::string::npos) tok = tok.substr(slash + 1);
    std::string u = detail::Upper(tok);
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ".EXE") == 0) u.resize(u.size() - 4);
    return u;
}

// The file a start runs. With an application name it is that file, or nothing. Without one, the
// command line's first token (".exe" added when it has no extension) is searched for where
// CreateProcessA looks: the executable's folder, the current folder, the system folder, the
// Windows folder, then each PATH entry. Gives the error the start then reports.
DWORD FindImage(const char* appName, const std::string& cmdLine, std::string* image) {
    auto isFile = [](const std::string& path) {
        const FsEntry* e = FindEntry(path);
        return e != nullptr && !e->dir;
    };
    if (appName != nullptr) {
        if (!isFile(appName)) {
            std::string folder, name;
            SplitPath(appName, &folder, &name);
            return FolderExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        }
        *image = appName;
        return 0;
    }
    size_t i = cmdLine.find_first_not_of(" \t");
    if (i == std::string::npos) return ERROR_FILE_NOT_FOUND;
    std::string token;
    if (cmdLine[i] == '"') {
        size_t end = cmdLine.find('"', i + 1);
        token = cmdLine.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    } else {
        token = cmdLine.substr(i, cmdLine.find_first_of(" \t", i) - i);
    }
    if (token.find('.', token.find_last_of("\\/") == std::string::npos ? 0 : token.find_last_of("\\/")) ==
        std::string::npos)
        token += ".exe";
    if (token.find_first_of("\\/") != std::string::npos) {
        if (!isFile(token)) return ERROR_FILE_NOT_FOUND;
        *image = token;
        return 0;
    }
    std::string moduleFolder, moduleName;
    SplitPath(k().moduleFileName, &moduleFolder, &moduleName);
    std::vector<std::string> folders{moduleFolder, k().currentFolder, kSystemFolder, kWindowsFolder};
    auto path = k().environment.find("PATH");
    if (path != k().environment.end()) {
        std::string rest = path->second;
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find(';', start);
            if (end == std::string::npos) end = rest.size();
            if (end > start) folders.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const std::string& folder : folders) {
        std::string candidate = Normalize(folder) + "\\" + token;
        if (isFile(candidate)) {
            *image = candidate;
            return 0;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, long* y, unsigned* m, unsigned* d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<long>(yoe) + era * 400 + (*m <= 2);
}

const char* const kSystemFolder = "C:\\Windows\\system32";
const char* const kWindowsFolder = "C:\\Windows";

namespace detail {
void ResetKernel() {
    if (slot().fresh) return;
    // A machine as the tool meets it: Windows with its netsh, the tool with devcon beside it,
    // and a current folder that holds nothing yet. Built once and copied from then on: a
    // fuzzer resets the machine twice for every input.
    static const Kernel pristine = [] {
        k() = Kernel();
        AddEntry(std::string(kSystemFolder) + "\\netsh.exe", false);
        std::string folder, name;
        SplitPath(k().moduleFileName, &folder, &name);
        AddEntry(folder + "\\devcon.exe", false);
        AddEntry(k().currentFolder, true);
        return k();
    }();
    k() = pristine;
    slot().fresh = true;
}
}  // namespace detail

int OpenHandleCount() { return static_cast<int>(k().handles.size()); }
void SetModuleFileName(const std::string& path) { k().moduleFileName = path; }
void SetModuleFileNameResult(DWORD length, DWORD error) {
    k().forcedModuleLength = length;
    k().forcedModuleError = error;
}
void AddDevice(const std::string& path) {
    std::string u = detail::Upper(path);
    if (std::find(k().devices.begin(), k().devices.end(), u) == k().devices.end()) k().devices.push_back(u);
}
void AddDirectory(const std::string& path) { AddEntry(path, true); }
void AddFile(const std::string& path) { AddEntry(path, false); }
bool FileExists(const std::string& path) { return FindEntry(path) != nullptr; }
std::string FileSystemDump() {
    std::string out;
    for (const auto& folder : k().folders)
        for (const FsEntry& e : folder.second) out += folder.first + "\\" + e.name + (e.dir ? "\\\n" : "\n");
    for (const std::string& d : k().devices) out += "device " + d + "\n";
    return out;
}
std::string FileBytes(const std::string& path) {
    auto it = k().fileData.find(detail::Upper(Normalize(path)));
    return it == k().fileData.end() ? std::string() : it->second;
}
void HoldOpen(const std::string& path, DWORD access, DWORD share) {
    k().heldFiles[detail::Upper(Normalize(path))] = HeldFile{access, share};
}
void SetLocalTimeAtStart(const SYSTEMTIME& at) { k().localTimeAtStart = at; }
void SetListingOrder(const std::string& folder, const std::vector<std::string>& names) {
    k().listingOrder[detail::Upper(Normalize(folder))] = names;
}
void SetVersion(const Version& v) { k().version = v; }
void SetWow64(bool underWow64) { k().wow64 = underWow64; }
void RemoveExport(const std::string& name) { k().removedExports.push_back(name); }
void SetKernel32Loadable(bool loadable) { k().kernel32Loadable = loadable; }
bool RedirectionOff() { return k().redirectionOff; }
const std::vector<ProcessStart>& Processes() { return k().processes; }
void FailProgram(const std::string& program, DWORD error) { k().failingPrograms[detail::Upper(program)] = error; }
void SetLastErrorAfterStart(DWORD error) { k().lastErrorAfterStart = error; }
void SetCommandLine(const std::string& cmdLine) { k().commandLine = cmdLine; }
void SetProgramRunTime(const std::string& program, DWORD milliseconds) {
    k().runTimes[detail::Upper(program)] = milliseconds;
}
void SetProgramExitCode(const std::string& program, DWORD exitCode) {
    k().exitCodes[detail::Upper(program)] = exitCode;
}
void OnProgramStart(std::function<DWORD(const std::string& cmdLine)> act) { k().onStart = std::move(act); }
void HoldMutex(const std::string& name, DWORD until, bool abandon) {
    Kernel::MutexState& m = k().mutexes[detail::Upper(name)];
    m.othersHold = true;
    m.othersUntil = until;
    m.othersAbandon = abandon;
}
bool MutexHeldByUs(const std::string& name) {
    auto it = k().mutexes.find(detail::Upper(name));
    return it != k().mutexes.end() && it->second.ours;
}
void SetCurrentFolder(const std::string& path) {
    k().currentFolder = Normalize(path);
    if (!FolderExists(path)) AddEntry(path, true);
}
void SetEnvironment(const std::string& name, const std::string& value) { k().environment[detail::Upper(name)] = value; }
void RemoveEnvironment(const std::string& name) { k().environment.erase(detail::Upper(name)); }

}  // namespace winsim

using namespace winsim;

DWORD WINAPI GetLastError() { return detail::g_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { detail::g_lastError = dwErrCode; }

void WINAPI Sleep(DWORD dwMilliseconds) {
    Record("sleep", detail::Recording() ? std::to_string(dwMilliseconds) : std::string());
    detail::AdvanceTo(Now() + dwMilliseconds);
}

DWORD WINAPI GetTickCount() { return Now(); }

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    std::string path = lpFileName ? lpFileName : "";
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
    if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) k().fileData.erase(upper);
    SetLastError(0);
    HANDLE h = NewHandle(Kind::File, path);
    HandleObj& o = k().handles[reinterpret_cast<uintptr_t>(h)];
    o.access = dwDesiredAccess;
    o.share = dwShareMode;
    return h;
}

// Only writes at the end are modelled: the tool opens its log for appending and nothing else for
// writing. A write through any other handle stops the test, as a file position is not kept.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
    if (DWORD e = detail::Enter("WriteFile")) {
        SetLastError(e);
        return FALSE;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hFile));
    if (it == k().handles.end() || it->second.kind != Kind::File) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr ||
        (it->second.access & (GENERIC_WRITE | FILE_APPEND_DATA)) != FILE_APPEND_DATA) {
        (void)std::fprintf(stderr,
                           "winsim: WriteFile is modelled only for a handle opened with FILE_APPEND_DATA alone, "
                           "without OVERLAPPED and with a count (%s)\n",
                           it->second.what.c_str());
        std::abort();
    }
    std::string& data = k().fileData[detail::Upper(Normalize(it->second.what))];
    data.append(static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite);
    *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    if (detail::Recording()) Record("write-file", it->second.what + " " + std::to_string(nNumberOfBytesToWrite));
    return TRUE;
}

// Never fails on Windows; not counted, as GetTickCount is not.
void WINAPI GetLocalTime(LPSYSTEMTIME st) {
    const SYSTEMTIME& b = k().localTimeAtStart;
    unsigned long long ms = static_cast<unsigned long long>(Now()) + b.wMilliseconds +
                            1000ULL * (b.wSecond + 60ULL * (b.wMinute + 60ULL * b.wHour));
    long days = DaysFromCivil(b.wYear, b.wMonth, b.wDay) + static_cast<long>(ms / 86400000ULL);
    ms %= 86400000ULL;
    long y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, &y, &m, &d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st->wHour = static_cast<WORD>(ms / 3600000ULL);
    st->wMinute = static_cast<WORD>(ms / 60000ULL % 60);
    st->wSecond = static_cast<WORD>(ms / 1000ULL % 60);
    st->wMilliseconds = static_cast<WORD>(ms % 1000);
}

// Closes a handle of the right sort. An injected failure still releases it: Windows fails a
// close only for a handle that is not open, and a sweep must not count the fault as a leak.
static BOOL Release(HANDLE h, bool search, DWORD injected) {
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == k().handles.end() || (it->second.kind == Kind::Search) != search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A mutex still owned when its last handle closes is abandoned: free for the next waiter.
    if (it->second.kind == Kind::Mutex) k().mutexes[detail::Upper(it->second.what)].ours = false;
    k().handles.erase(it);
    if (injected) {
        SetLastError(injected);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    DWORD injected = detail::Enter("CloseHandle");
    if (hObject == GetCurrentProcess()) return TRUE;
    return Release(hObject, false, injected);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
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
    if (!FolderExists(folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    AddEntry(lpPathName, true);
    return TRUE;
}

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
    if (dir) k().folders.erase(upper);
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
    if (IsDriveRoot(detail::Upper(Normalize(lpFileName)))) return FILE_ATTRIBUTE_DIRECTORY;
    FsEntry* e = FindEntry(lpFileName);
    if (!e) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return e->dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

// The ANSI and the wide form of each call below share one body, whose `function` names the form
// called (it is what the call is counted and faulted under). winsim keeps its texts as UTF-8: an
// ANSI call gives them as they are, a wide one converted, and counts in its own characters.
namespace {

const std::string& InCallerChars(const std::string& utf8, LPSTR) { return utf8; }
std::wstring InCallerChars(const std::string& utf8, LPWSTR) { return detail::Wide(utf8); }

// Up to `size` characters of `text` into `out`, and a terminator after them where `size` leaves
// room: the way GetModuleFileName fills a buffer.
template <typename Char>
void FillBuffer(const std::basic_string<Char>& text, Char* out, DWORD size) {
    size_t n = std::min<size_t>(text.size(), size);
    std::copy(text.begin(), text.begin() + static_cast<long>(n), out);
    if (n < size) out[n] = 0;
}

// The length without the terminator, or the size needed (terminator included) when the buffer
// is too small: the way the folder and environment calls answer.
template <typename Char>
DWORD GiveText(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    DWORD length = static_cast<DWORD>(text.size());
    if (buffer == nullptr || size <= length) return length + 1;
    FillBuffer(text, buffer, size);
    return length;
}

// The length without the terminator, or the buffer filled to its size without a terminator (as
// XP does) and ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
DWORD ModuleFileName(const char* function, Char* buffer, DWORD size) {
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return 0;
    }
    const auto& path = InCallerChars(k().moduleFileName, buffer);
    if (k().forcedModuleError || k().forcedModuleLength) {
        SetLastError(k().forcedModuleError);
        DWORD n = std::min(k().forcedModuleLength, size);
        if (n && buffer) FillBuffer(path.substr(0, n), buffer, size);
        return n;
    }
    if (size == 0) return 0;
    FillBuffer(path, buffer, size);
    if (path.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(path.size());
}

template <typename Char>
UINT Folder(const char* function, const char* folder, Char* buffer, UINT size) {
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return 0;
    }
    return GiveText(InCallerChars(folder, buffer), buffer, size);
}

template <typename Char>
DWORD Environment(const char* function, const std::string& name, Char* buffer, DWORD size) {
    if (DWORD e = detail::Enter(function)) {
        SetLastError(e);
        return 0;
    }
    auto it = k().environment.find(detail::Upper(name));
    if (it == k().environment.end()) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return GiveText(InCallerChars(it->second, buffer), buffer, size);
}

}  // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR lpFilename, DWORD nSize) {
    return ModuleFileName("GetModuleFileNameA", lpFilename, nSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return Folder("GetSystemDirectoryA", kSystemFolder, lpBuffer, uSize);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return Folder("GetWindowsDirectoryA", kWindowsFolder, lpBuffer, uSize);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    return Environment("GetEnvironmentVariableA", lpName ? lpName : "", lpBuffer, nSize);
}

namespace {
// Another process's hold that has run out by `now` ends; then the mutex is ours if free.
DWORD WaitForMutex(const std::string& name, DWORD ms) {
    Kernel::MutexState& m = k().mutexes[detail::Upper(name)];
    DWORD start = Now();
    bool abandoned = false;
    if (m.othersHold) {
        bool ends = m.othersUntil != INFINITE && (ms == INFINITE || m.othersUntil <= start + ms);
        if (!ends) {
            DWORD until = start + (ms == INFINITE ? 3600 * 1000 : ms);
            detail::AdvanceTo(until);
            Record("wait", detail::Recording() ? std::to_string(until - start) + " timeout mutex " + name : std::string());
            return WAIT_TIMEOUT;
        }
        detail::AdvanceTo(std::max(m.othersUntil, start));
        m.othersHold = false;
        abandoned = m.othersAbandon;
    }
    m.ours = true;
    // A mutex that was free is taken without a wait worth recording.
    if (Now() != start || abandoned)
        Record("wait", detail::Recording()
                           ? std::to_string(Now() - start) + (abandoned ? " abandoned mutex " : " ended mutex ") + name
                           : std::string());
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}
}  // namespace

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    if (DWORD e = detail::Enter("CreateMutexW")) {
        SetLastError(e);
        return NULL;
    }
    std::string name = lpName ? detail::Utf8(lpName) : std::string();
    bool existed = k().mutexes.count(detail::Upper(name)) > 0;
    Kernel::MutexState& m = k().mutexes[detail::Upper(name)];
    if (bInitialOwner && !m.othersHold && !m.ours) m.ours = true;
    HANDLE h = NewHandle(Kind::Mutex, name);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
    return h;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    if (DWORD e = detail::Enter("ReleaseMutex")) {
        SetLastError(e);
        return FALSE;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hMutex));
    if (it == k().handles.end() || it->second.kind != Kind::Mutex || !k().mutexes[detail::Upper(it->second.what)].ours) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    k().mutexes[detail::Upper(it->second.what)].ours = false;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    if (DWORD e = detail::Enter("WaitForSingleObject")) {
        SetLastError(e);
        Record("wait", "0 failed");
        return WAIT_FAILED;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hHandle));
    if (it != k().handles.end() && it->second.kind == Kind::Mutex) return WaitForMutex(it->second.what, dwMilliseconds);
    if (it == k().handles.end() || it->second.kind != Kind::Process) {
        SetLastError(ERROR_INVALID_HANDLE);
        Record("wait", "0 failed");
        return WAIT_FAILED;
    }
    std::string what = it->second.what;
    bool endless = it->second.endless;
    DWORD endsAt = it->second.endsAt;
    DWORD start = Now();
    bool ends = !endless && (dwMilliseconds == INFINITE || endsAt <= start + dwMilliseconds);
    // An endless wait on an endless process would hang a real run; here it stops after an hour,
    // so the test sees it rather than hanging itself.
    DWORD until = ends ? std::max(endsAt, start) : start + (dwMilliseconds == INFINITE ? 3600 * 1000 : dwMilliseconds);
    detail::AdvanceTo(until);
    Record("wait", detail::Recording() ? std::to_string(until - start) + (ends ? " ended " : " timeout ") + what
                                       : std::string());
    return ends ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// A process still running answers STILL_ACTIVE, as Windows does; one that has ended, its code.
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (DWORD e = detail::Enter("GetExitCodeProcess")) {
        SetLastError(e);
        return FALSE;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hProcess));
    if (it == k().handles.end() || it->second.kind != Kind::Process || lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool ended = !it->second.endless && it->second.endsAt <= Now();
    *lpExitCode = ended ? it->second.exitCode : STILL_ACTIVE;
    return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    // A null pattern names no folder and fails like one that is not there, rather than crashing
    // the test through a string made from null.
    std::string pattern = lpFileName ? lpFileName : "";
    Record("find-first", detail::Recording() ? pattern : std::string());
    if (DWORD e = detail::Enter("FindFirstFileA")) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder, mask;
    SplitPath(pattern, &folder, &mask);
    std::string uf = detail::Upper(folder);
    auto it = k().folders.find(uf);
    if (it == k().folders.end()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<FsEntry> entries = it->second;
    auto order = k().listingOrder.find(uf);
    if (order != k().listingOrder.end()) {
        auto rank = [&](const FsEntry& e) {
            for (size_t i = 0; i < order->second.size(); ++i)
                if (detail::EqualNoCase(order->second[i], e.name)) return static_cast<long>(i);
            return static_cast<long>(order->second.size()) + e.seq;
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const FsEntry& a, const FsEntry& b) { return rank(a) < rank(b); });
    }
    auto s = std::make_shared<Search>();
    for (const FsEntry& e : entries)
        if (MaskMatch(mask.c_str(), e.name.c_str())) s->matches.push_back(e);
    if (s->matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    FillFind(s->matches[0], lpFindFileData);
    s->next = 1;
    return NewHandle(Kind::Search, pattern, s);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (DWORD e = detail::Enter("FindNextFileA")) {
        SetLastError(e);
        return FALSE;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hFindFile));
    if (it == k().handles.end() || it->second.kind != Kind::Search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search& s = *it->second.search;
    if (s.next >= s.matches.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillFind(s.matches[s.next++], lpFindFileData);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) { return Release(hFindFile, true, detail::Enter("FindClose")); }

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (DWORD e = detail::Enter("GetVersionExA")) {
        SetLastError(e);
        return FALSE;
    }
    const Version& v = k().version;
    DWORD size = info->dwOSVersionInfoSize;
    bool ex = size == sizeof(OSVERSIONINFOEXA);
    if (v.failsAlways || (size != sizeof(OSVERSIONINFOA) && !ex) || (ex && !v.acceptsEx)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = v.platformId;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strncpy(info->szCSDVersion, v.csd.c_str(), sizeof info->szCSDVersion - 1);
    if (ex) {
        auto* x = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        x->wServicePackMajor = 0;
        x->wServicePackMinor = 0;
        x->wSuiteMask = 0;
        x->wProductType = v.productType;
        x->wReserved = 0;
    }
    return TRUE;
}

HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    Record("module", detail::Recording() ? std::string("GetModuleHandleA ") + (lpModuleName ? lpModuleName : "(null)")
                                         : std::string());
    if (DWORD e = detail::Enter("GetModuleHandleA")) {
        SetLastError(e);
        return nullptr;
    }
    if (!lpModuleName) return kExe;
    if (detail::EqualNoCase(lpModuleName, "kernel32.dll") || detail::EqualNoCase(lpModuleName, "kernel32")) {
        if (k().kernel32Loadable) return kKernel32;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    Record("module", detail::Recording() ? std::string("LoadLibraryA ") + (lpLibFileName ? lpLibFileName : "(null)")
                                         : std::string());
    if (DWORD e = detail::Enter("LoadLibraryA")) {
        SetLastError(e);
        return nullptr;
    }
    if (lpLibFileName &&
        (detail::EqualNoCase(lpLibFileName, "kernel32.dll") || detail::EqualNoCase(lpLibFileName, "kernel32"))) {
        if (k().kernel32Loadable) return kKernel32;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    std::string name = lpProcName && !IS_INTRESOURCE(lpProcName) ? lpProcName : "";
    Record("getproc", detail::Recording() ? name : std::string());
    if (DWORD e = detail::Enter("GetProcAddress")) {
        SetLastError(e);
        return nullptr;
    }
    if (hModule != kKernel32 || ExportRemoved(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (name == "IsWow64Process") return AsFarProc(&SimIsWow64Process);
    if (name == "Wow64DisableWow64FsRedirection") return AsFarProc(&SimWow64Disable);
    if (name == "Wow64RevertWow64FsRedirection") return AsFarProc(&SimWow64Revert);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    ProcessStart p{};
    p.t = Now();
    p.appNameNull = lpApplicationName == nullptr;
    p.appName = lpApplicationName ? lpApplicationName : "";
    p.cmdLine = lpCommandLine ? lpCommandLine : "";
    p.processAttrsNull = lpProcessAttributes == nullptr;
    p.threadAttrsNull = lpThreadAttributes == nullptr;
    p.inheritHandles = bInheritHandles;
    p.creationFlags = dwCreationFlags;
    p.environmentNull = lpEnvironment == nullptr;
    p.currentDirNull = lpCurrentDirectory == nullptr;
    if (lpStartupInfo) p.startup = *lpStartupInfo;
    p.piGiven = lpProcessInformation != nullptr;
    p.redirectionOff = k().redirectionOff;
    DWORD error = detail::Enter("CreateProcessA");
    if (!error && (!lpStartupInfo || !lpProcessInformation)) error = ERROR_INVALID_PARAMETER;
    if (!error) {
        auto f = k().failingPrograms.find(ProgramOf(p.cmdLine));
        if (f != k().failingPrograms.end()) error = f->second;
    }
    std::string image;
    if (!error) error = FindImage(lpApplicationName, p.cmdLine, &image);
    p.started = error == 0;
    if (p.started) p.image = image;
    p.error = error ? error : k().lastErrorAfterStart;
    k().processes.push_back(p);
    Record("process", detail::Recording() ? p.cmdLine + (p.started ? "" : "  [failed " + std::to_string(error) + "]")
                                          : std::string());
    // A successful start need not touch the last error: Windows leaves whatever an earlier call
    // put there, unless a test asks for a value of its own.
    if (!p.started || k().lastErrorAfterStart != 0) SetLastError(p.error);
    if (!p.started) return FALSE;
    lpProcessInformation->hProcess = NewHandle(Kind::Process, p.cmdLine);
    {
        HandleObj& process = k().handles[reinterpret_cast<uintptr_t>(lpProcessInformation->hProcess)];
        auto run = k().runTimes.find(ProgramOf(p.cmdLine));
        DWORD runTime = run == k().runTimes.end() ? 0 : run->second;
        process.endless = runTime == INFINITE;
        process.endsAt = process.endless ? 0 : p.t + runTime;
        auto code = k().exitCodes.find(ProgramOf(p.cmdLine));
        process.exitCode = code == k().exitCodes.end() ? 0 : code->second;
    }
    if (k().onStart) {
        // Copied first: the action may start nothing, but it may reach the kernel's maps.
        auto act = k().onStart;
        DWORD code = act(p.cmdLine);
        k().handles[reinterpret_cast<uintptr_t>(lpProcessInformation->hProcess)].exitCode = code;
    }
    lpProcessInformation->hThread = NewHandle(Kind::Thread, p.cmdLine);
    lpProcessInformation->dwProcessId = k().nextPid++;
    lpProcessInformation->dwThreadId = k().nextPid++;
    return TRUE;
}

LPSTR WINAPI GetCommandLineA() {
    const std::string& c = k().commandLine;
    k().commandLineBuf.assign(c.begin(), c.end());
    k().commandLineBuf.push_back(0);
    return k().commandLineBuf.data();
}

// ---- The wide forms ---------------------------------------------------------------------------------
//
// Names are kept as UTF-8 (the control functions take them so); a wide call converts its texts
// and does its work through the ANSI twin, counted under its own name, or shares one body with it
// (the calls that hand texts out, above). The ANSI calls take their texts as they are, so a test's
// ASCII names read the same both ways.

namespace {

template <typename Call>
auto AsWide(const char* name, Call call) -> decltype(call()) {
    detail::g_wideName = name;
    auto result = call();
    detail::g_wideName = nullptr;
    return result;
}

void FillFindW(const FsEntry& e, LPWIN32_FIND_DATAW fd) {
    std::memset(fd, 0, sizeof(*fd));
    fd->dwFileAttributes = e.dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    std::wstring name = detail::Wide(e.name);
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy(name.begin(), name.begin() + static_cast<long>(n), fd->cFileName);
}

// The ANSI code page's one-byte spellings of the characters 0x80 to 0x9F of Windows-1252.
const wchar_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The byte Windows-1252 spells `c` with, or -1.
int Cp1252Byte(wchar_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

}  // namespace

namespace winsim {
void SetAnsiCodePage(UINT codePage) { k().ansiCodePage = codePage; }
}  // namespace winsim

namespace {
[[noreturn]] void UnmodelledConversion(const char* function, UINT codePage, DWORD flags) {
    (void)std::fprintf(stderr, "winsim: %s is modelled for CP_ACP without flags (%u, 0x%X)\n", function, codePage,
                       flags);
    std::abort();
}

// UTF-8 bytes to code points; a byte that starts no valid sequence stands for U+FFFD, as Windows
// decodes it.
std::wstring FromUtf8(const unsigned char* p, size_t n) {
    std::wstring out;
    size_t i = 0;
    while (i < n) {
        unsigned c = p[i];
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        bool ok = extra < 4 && i + extra < n;
        unsigned long v = c & (0x7F >> extra);
        for (size_t k = 1; ok && k <= extra; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            v = (v << 6) | (p[i + k] & 0x3F);
        }
        out += ok ? static_cast<wchar_t>(v) : static_cast<wchar_t>(0xFFFD);
        i += ok ? extra + 1 : 1;
    }
    return out;
}
}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (CodePage != CP_ACP || dwFlags != 0) UnmodelledConversion("MultiByteToWideChar", CodePage, dwFlags);
    if (DWORD e = detail::Enter("MultiByteToWideChar")) {
        SetLastError(e);
        return 0;
    }
    size_t n = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::wstring wide;
    if (k().ansiCodePage == CP_UTF8) {
        wide = FromUtf8(reinterpret_cast<const unsigned char*>(lpMultiByteStr), n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(lpMultiByteStr[i]);
            wchar_t w = c;
            if (c >= 0x80 && c < 0xA0) w = kCp1252High[c - 0x80];
            wide += w;
        }
    }
    if (cchWideChar == 0) return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(wide.begin(), wide.end(), lpWideCharStr);
    return static_cast<int>(wide.size());
}

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    std::string path = detail::Utf8(lpFileName);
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
    if (FindEntry(to)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    auto& entries = k().folders[detail::Upper(fromFolder)];
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const FsEntry& x) { return detail::EqualNoCase(x.name, fromName); }),
                  entries.end());
    AddEntry(to, false);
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

DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR lpFilename, DWORD nSize) {
    return ModuleFileName("GetModuleFileNameW", lpFilename, nSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return Folder("GetSystemDirectoryW", kSystemFolder, lpBuffer, uSize);
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return Folder("GetWindowsDirectoryW", kWindowsFolder, lpBuffer, uSize);
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    return Environment("GetEnvironmentVariableW", detail::Utf8(lpName), lpBuffer, nSize);
}

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    std::string pattern = detail::Utf8(lpFileName);
    WIN32_FIND_DATAA narrow;
    HANDLE h = AsWide("FindFirstFileW", [&] { return FindFirstFileA(pattern.c_str(), &narrow); });
    if (h != INVALID_HANDLE_VALUE)
        FillFindW(k().handles[reinterpret_cast<uintptr_t>(h)].search->matches[0], lpFindFileData);
    return h;
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    WIN32_FIND_DATAA narrow;
    BOOL ok = AsWide("FindNextFileW", [&] { return FindNextFileA(hFindFile, &narrow); });
    if (ok) {
        const Search& s = *k().handles[reinterpret_cast<uintptr_t>(hFindFile)].search;
        FillFindW(s.matches[s.next - 1], lpFindFileData);
    }
    return ok;
}

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    std::string app = detail::Utf8(lpApplicationName);
    std::string cmd = detail::Utf8(lpCommandLine);
    std::string dir = detail::Utf8(lpCurrentDirectory);
    std::vector<char> cmdBuffer(cmd.begin(), cmd.end());
    cmdBuffer.push_back('\0');
    // The record's numbers and handles as the caller set them; its texts, which the tool never
    // sets, count only as set or not.
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    if (lpStartupInfo != nullptr) {
        startup.cb = lpStartupInfo->cb;
        startup.lpReserved = lpStartupInfo->lpReserved ? const_cast<char*>("set") : nullptr;
        startup.lpDesktop = lpStartupInfo->lpDesktop ? const_cast<char*>("set") : nullptr;
        startup.lpTitle = lpStartupInfo->lpTitle ? const_cast<char*>("set") : nullptr;
        startup.dwX = lpStartupInfo->dwX;
        startup.dwY = lpStartupInfo->dwY;
        startup.dwXSize = lpStartupInfo->dwXSize;
        startup.dwYSize = lpStartupInfo->dwYSize;
        startup.dwXCountChars = lpStartupInfo->dwXCountChars;
        startup.dwYCountChars = lpStartupInfo->dwYCountChars;
        startup.dwFillAttribute = lpStartupInfo->dwFillAttribute;
        startup.dwFlags = lpStartupInfo->dwFlags;
        startup.wShowWindow = lpStartupInfo->wShowWindow;
        startup.cbReserved2 = lpStartupInfo->cbReserved2;
        startup.lpReserved2 = lpStartupInfo->lpReserved2;
        startup.hStdInput = lpStartupInfo->hStdInput;
        startup.hStdOutput = lpStartupInfo->hStdOutput;
        startup.hStdError = lpStartupInfo->hStdError;
    }
    return AsWide("CreateProcessW", [&] {
        return CreateProcessA(lpApplicationName ? app.c_str() : nullptr, lpCommandLine ? cmdBuffer.data() : nullptr,
                              lpProcessAttributes, lpThreadAttributes, bInheritHandles, dwCreationFlags, lpEnvironment,
                              lpCurrentDirectory ? dir.c_str() : nullptr, lpStartupInfo ? &startup : nullptr,
                              lpProcessInformation);
    });
}

// The ANSI code page is Windows-1252 unless a test sets another (only 65001 besides), and it has
// no best-fit table: a character it cannot spell becomes the default character, '?' unless the
// caller gives one, with or without WC_NO_BEST_FIT_CHARS. UTF-8 takes no flags, as on Windows.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar) {
    if (DWORD e = detail::Enter("WideCharToMultiByte")) {
        SetLastError(e);
        return 0;
    }
    UINT page = CodePage == CP_ACP ? k().ansiCodePage : CodePage;
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 || (page != 1252 && page != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwFlags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS)) != 0 || (page == CP_UTF8 && dwFlags != 0) ||
        (page == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t count = 0;
    if (cchWideChar < 0) {
        while (lpWideCharStr[count] != 0) ++count;
        ++count;  // the terminator too
    } else {
        count = static_cast<size_t>(cchWideChar);
    }
    std::string out;
    bool usedDefault = false;
    if (page == CP_UTF8) {
        out = detail::Utf8(lpWideCharStr, count);
    } else {
        for (size_t i = 0; i < count; ++i) {
            int b = Cp1252Byte(lpWideCharStr[i]);
            if (b < 0) {
                usedDefault = true;
                out += lpDefaultChar ? *lpDefaultChar : '?';
            } else {
                out += static_cast<char>(b);
            }
        }
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // As Windows: a terminator only when the text converted had one.
    std::copy(out.begin(), out.end(), lpMultiByteStr);
    return static_cast<int>(out.size());
}
