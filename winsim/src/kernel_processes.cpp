// winsim kernel32: process starts, which are recorded rather than run, their handles and the
// command line.
#include <algorithm>
#include <cstring>

#include "kernel_state.h"

namespace winsim {

using namespace kernel;

namespace {

// Models process starts, waits, exit codes and named mutexes on a virtual clock, so no program
// runs and no wait takes real time. The control functions fill maps in the shared state, and the
// WINAPI calls read them: CreateProcessA records each start and gives its process handle an end
// time and exit code, which WaitForSingleObject and GetExitCodeProcess later compare with Now().
// Per-program settings meet a start through the key ProgramOf makes, an upper-case name without
// folder or ".exe", so they must be in place before the start. Mutex state lives under a
// session-dependent key, while handles hold only the name.
std::string ProgramOf(const std::string& cmd) {
    size_t i = 0;
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    std::string tok;
    // A quoted token runs to the closing quote, so blanks inside it are kept; with no closing
    // quote it takes the rest of the line.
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
    // The name must be longer than the extension, so a bare ".exe" is not cut down to an empty
    // key. `"C:\Tools\setup.exe" /q` ends up as SETUP.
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
    // A given application name is never searched for or given an extension. When it is not a file,
    // the error depends on whether its folder exists.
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
        // With no blank after the token, find_first_of gives npos; npos - i is still larger than
        // what is left, so substr takes the rest of the line.
        token = cmdLine.substr(i, cmdLine.find_first_of(" \t", i) - i);
    }
    // Looks for a dot only from the last slash on, so a dot in a folder name does not count as an
    // extension: "C:\my.dir\tool" becomes "C:\my.dir\tool.exe", while "tool.com" stays as it is.
    if (token.find('.', token.find_last_of("\\/") == std::string::npos ? 0 : token.find_last_of("\\/")) ==
        std::string::npos)
        token += ".exe";
    // A token that names a folder is tried as it stands and never falls through to the folder
    // search below.
    if (token.find_first_of("\\/") != std::string::npos) {
        if (!isFile(token)) return ERROR_FILE_NOT_FOUND;
        *image = token;
        return 0;
    }
    std::string moduleFolder, moduleName;
    SplitPath(k().moduleFileName, &moduleFolder, &moduleName);
    // The order is the search order: the first folder that has the file wins.
    std::vector<std::string> folders{moduleFolder, k().currentFolder, kSystemFolder, kWindowsFolder};
    auto path = k().environment.find("PATH");
    if (path != k().environment.end()) {
        std::string rest = path->second;
        size_t start = 0;
        // `start` passes the size only after the last entry, which ends the loop. Empty entries
        // are skipped: "C:\A;;C:\B" adds C:\A and C:\B only.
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

// Hands out the live list, so a reference kept by the caller also shows later starts.
const std::vector<ProcessStart>& Processes() { return k().processes; }
// The name is only upper-cased here, while ProgramOf also drops folder and ".exe". Give "setup",
// not "setup.exe", or no start will match; the same holds for run times and exit codes.
void FailProgram(const std::string& program, DWORD error) { k().failingPrograms[detail::Upper(program)] = error; }
// Zero means that a successful start leaves the last error alone.
void SetLastErrorAfterStart(DWORD error) { k().lastErrorAfterStart = error; }
void SetCommandLine(const std::string& cmdLine) { k().commandLine = cmdLine; }
// INFINITE makes the program endless. A program without an entry ends at the moment it starts.
void SetProgramRunTime(const std::string& program, DWORD milliseconds) {
    k().runTimes[detail::Upper(program)] = milliseconds;
}
void SetProgramExitCode(const std::string& program, DWORD exitCode) {
    k().exitCodes[detail::Upper(program)] = exitCode;
}
// What the action returns becomes the exit code and replaces one set by SetProgramExitCode. An
// empty function turns the action off.
void OnProgramStart(std::function<DWORD(const std::string& cmdLine)> act) { k().onStart = std::move(act); }
// `until` is a time on the virtual clock, not a duration. kOurSession is resolved now, so set the
// session id before calling this. The entry it makes also counts as an existing mutex, so a later
// CreateMutexW for the same key reports ERROR_ALREADY_EXISTS.
void HoldMutex(const std::string& name, DWORD until, bool abandon, DWORD session) {
    Kernel::MutexState& m = k().mutexes[MutexKey(name, session == kOurSession ? k().sessionId : session)];
    m.othersHold = true;
    m.othersUntil = until;
    m.othersAbandon = abandon;
}
bool MutexHeldByUs(const std::string& name) {
    // Uses find rather than [], because [] would add an entry and make the next CreateMutexW
    // believe the mutex already existed.
    auto it = k().mutexes.find(MutexKey(name, k().sessionId));
    return it != k().mutexes.end() && it->second.ours;
}

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

namespace {
// Another process's hold that has run out by `now` ends; then the mutex is ours if free.
DWORD WaitForMutex(const std::string& name, DWORD ms) {
    Kernel::MutexState& m = k().mutexes[MutexKey(name, k().sessionId)];
    DWORD start = Now();
    bool abandoned = false;
    if (m.othersHold) {
        // A hold that ends exactly at the deadline still counts as ended. From time 1000 with a
        // 500 ms wait, a hold until 1500 is waited out, and one until 1501 times out at 1500.
        bool ends = m.othersUntil != INFINITE && (ms == INFINITE || m.othersUntil <= start + ms);
        if (!ends) {
            // An INFINITE wait on a hold that never ends gives up after a virtual hour and returns
            // WAIT_TIMEOUT, so the test can go on.
            DWORD until = start + (ms == INFINITE ? 3600 * 1000 : ms);
            detail::AdvanceTo(until);
            Record("wait",
                   detail::Recording() ? std::to_string(until - start) + " timeout mutex " + name : std::string());
            return WAIT_TIMEOUT;
        }
        // The max keeps the clock from going back when the hold ran out before this wait began.
        detail::AdvanceTo(std::max(m.othersUntil, start));
        // Ending the hold here makes abandonment a one-time answer: the next wait finds the mutex
        // without another holder and returns WAIT_OBJECT_0.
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

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCWSTR lpName) {
    if (DWORD e = detail::Enter("CreateMutexW")) {
        SetLastError(e);
        return NULL;
    }
    std::string name = lpName ? detail::Utf8(lpName) : std::string();
    std::string key = MutexKey(name, k().sessionId);
    // Must be asked before the [] below, which inserts the entry.
    bool existed = k().mutexes.count(key) > 0;
    Kernel::MutexState& m = k().mutexes[key];
    // The descriptor counts only for the one who makes the mutex; an open of one that exists
    // keeps what its maker gave it, as on Windows.
    if (!existed) m.access = AccessText(sa);
    // Asking for ownership while another process holds the mutex still yields a handle, but `ours`
    // stays false and the caller has to wait for it.
    if (bInitialOwner && !m.othersHold && !m.ours) m.ours = true;
    HANDLE h = NewHandle(Kind::Mutex, name);
    // The caller gets a handle either way, so the last error is the only sign that the mutex was
    // there before. It is cleared for a new one so that an older value cannot mislead.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
    return h;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    if (DWORD e = detail::Enter("ReleaseMutex")) {
        SetLastError(e);
        return FALSE;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hMutex));
    // The end check comes first because the other two tests read through `it`. The key is rebuilt
    // from the name and the current session id, so a session change between create and release
    // points at a different mutex.
    if (it == k().handles.end() || it->second.kind != Kind::Mutex ||
        !k().mutexes[MutexKey(it->second.what, k().sessionId)].ours) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    k().mutexes[MutexKey(it->second.what, k().sessionId)].ours = false;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    if (DWORD e = detail::Enter("WaitForSingleObject")) {
        SetLastError(e);
        // Failed waits are recorded too, with zero time passed.
        Record("wait", "0 failed");
        return WAIT_FAILED;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hHandle));
    if (it != k().handles.end() && it->second.kind == Kind::Mutex) return WaitForMutex(it->second.what, dwMilliseconds);
    // Only mutex and process handles can be waited on; a thread handle from CreateProcessA fails
    // here like an unknown one.
    if (it == k().handles.end() || it->second.kind != Kind::Process) {
        SetLastError(ERROR_INVALID_HANDLE);
        Record("wait", "0 failed");
        return WAIT_FAILED;
    }
    // Copied out before the clock moves, so nothing below relies on the handle's entry still being
    // there.
    std::string what = it->second.what;
    bool endless = it->second.endless;
    DWORD endsAt = it->second.endsAt;
    DWORD start = Now();
    // At time 2000, a process ending at 5000 is seen to end by a 3000 ms wait, but a 2999 ms wait
    // times out at 4999. A wait of 0 is a plain poll of the current time.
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
    // `endless` has to be tested as well, since an endless process keeps endsAt at 0 and would
    // otherwise look long finished.
    bool ended = !it->second.endless && it->second.endsAt <= Now();
    *lpExitCode = ended ? it->second.exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    // The record is filled from the raw arguments before anything is checked, so a refused start
    // is logged with what the caller passed.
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
    // The first error found stands: an injected one, then missing structures, then a program set
    // to fail, then an image that is not found.
    if (!error && (!lpStartupInfo || !lpProcessInformation)) error = ERROR_INVALID_PARAMETER;
    if (!error) {
        // Matched on the command line alone, so a start that gives only an application name never
        // meets a FailProgram entry.
        auto f = k().failingPrograms.find(ProgramOf(p.cmdLine));
        if (f != k().failingPrograms.end()) error = f->second;
    }
    std::string image;
    if (!error) error = FindImage(lpApplicationName, p.cmdLine, &image);
    p.started = error == 0;
    if (p.started) p.image = image;
    p.error = error ? error : k().lastErrorAfterStart;
    // Added before the action runs, so an action that calls Processes() finds its own start there.
    k().processes.push_back(p);
    Record("process", detail::Recording() ? p.cmdLine + (p.started ? "" : "  [failed " + std::to_string(error) + "]")
                                          : std::string());
    // A successful start need not touch the last error: Windows leaves whatever an earlier call
    // put there, unless a test asks for a value of its own.
    if (!p.started || k().lastErrorAfterStart != 0) SetLastError(p.error);
    if (!p.started) return FALSE;
    lpProcessInformation->hProcess = NewHandle(Kind::Process, p.cmdLine);
    {
        // The reference is confined to this block, so it is out of scope before the action below
        // can change the handle map.
        HandleObj& process = k().handles[reinterpret_cast<uintptr_t>(lpProcessInformation->hProcess)];
        auto run = k().runTimes.find(ProgramOf(p.cmdLine));
        DWORD runTime = run == k().runTimes.end() ? 0 : run->second;
        process.endless = runTime == INFINITE;
        // Counted from the start time: started at 2000 with a run time of 1500, it ends at 3500.
        process.endsAt = process.endless ? 0 : p.t + runTime;
        auto code = k().exitCodes.find(ProgramOf(p.cmdLine));
        process.exitCode = code == k().exitCodes.end() ? 0 : code->second;
    }
    if (k().onStart) {
        // Copied first: the action may reach the kernel's maps.
        auto act = k().onStart;
        DWORD code = act(p.cmdLine);
        // Looked up afresh rather than through a reference kept across the action.
        k().handles[reinterpret_cast<uintptr_t>(lpProcessInformation->hProcess)].exitCode = code;
    }
    lpProcessInformation->hThread = NewHandle(Kind::Thread, p.cmdLine);
    // Both ids come from one counter, so they never coincide within a start: with the counter at
    // 1000, the process gets 1000 and the thread 1001.
    lpProcessInformation->dwProcessId = k().nextPid++;
    lpProcessInformation->dwThreadId = k().nextPid++;
    return TRUE;
}

LPSTR WINAPI GetCommandLineA() {
    const std::string& c = k().commandLine;
    // The buffer belongs to the state and is refilled on each call, so use a returned pointer only
    // until the next call.
    k().commandLineBuf.assign(c.begin(), c.end());
    k().commandLineBuf.push_back(0);
    return k().commandLineBuf.data();
}

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    std::string app = detail::Utf8(lpApplicationName);
    std::string cmd = detail::Utf8(lpCommandLine);
    std::string dir = detail::Utf8(lpCurrentDirectory);
    // CreateProcessA takes a writable command line, hence a buffer of its own with a terminator
    // instead of c_str().
    std::vector<char> cmdBuffer(cmd.begin(), cmd.end());
    cmdBuffer.push_back('\0');
    // The record's numbers and handles as the caller set them; its texts, which the tool never
    // sets, count only as set or not.
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    if (lpStartupInfo != nullptr) {
        startup.cb = lpStartupInfo->cb;
        // CreateProcessA copies the structure into its record, pointers included. String literals
        // outlive this call, whereas pointers to local converted text would dangle in that record.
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
        // Null arguments are passed on as null rather than as the converted text, because the
        // record notes which were null and a missing startup structure must still be refused.
        return CreateProcessA(lpApplicationName ? app.c_str() : nullptr, lpCommandLine ? cmdBuffer.data() : nullptr,
                              lpProcessAttributes, lpThreadAttributes, bInheritHandles, dwCreationFlags, lpEnvironment,
                              lpCurrentDirectory ? dir.c_str() : nullptr, lpStartupInfo ? &startup : nullptr,
                              lpProcessInformation);
    });
}
