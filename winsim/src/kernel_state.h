// The state behind winsim's kernel32, shared by the files that model its calls (handles, the
// file system, processes, the machine's settings), and the few helpers more than one of them uses.
// Private to winsim/src.
#pragma once

#include <cstdint>

#include "internal.h"

namespace winsim {
namespace kernel {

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
    size_t readAt = 0;   // a file: where the next ReadFile starts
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
    // Libraries: where a test put one (upper case), every load asked for, and what is loaded.
    struct LoadedModule {
        std::string path;
        int loads = 0;
    };
    std::vector<std::string> dllPaths;
    std::vector<std::string> loadsAsked;
    std::map<uintptr_t, LoadedModule> modules;
    uintptr_t nextModule = 0x6f000000;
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
        std::string access;  // the SDDL text of the descriptor it was made with; empty: the default
    };
    DWORD sessionId = 1;  // this process's session: names without "Global\\" live in its namespace
    // Descriptors ConvertStringSecurityDescriptorToSecurityDescriptorW handed out and LocalFree has
    // not taken back, each with its SDDL text; and the text each folder was made with.
    std::map<uintptr_t, std::string> descriptors;
    unsigned descriptorSerial = 0;
    std::map<std::string, std::string> folderAccess;  // upper-case path -> SDDL text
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

// Every use of the state goes through k(), which takes it as changed since the last reset.
Kernel& k();

HANDLE NewHandle(Kind kind, const std::string& what, std::shared_ptr<Search> s = nullptr);
// Closes a handle of the right sort (a search handle or any other).
BOOL Release(HANDLE h, bool search, DWORD injected);

// The SDDL text behind security attributes a call was given ("" for none or the default), and a
// mutex's key in the object namespace as a process of `session` names it (kernel_security.cpp).
std::string AccessText(const SECURITY_ATTRIBUTES* sa);
std::string MutexKey(const std::string& name, DWORD session);

// Paths and entries of the file system, kept in kernel_files.cpp.
std::string Normalize(const std::string& path);
void SplitPath(const std::string& path, std::string* folder, std::string* name);
bool IsDriveRoot(const std::string& upperFolder);
bool FolderExists(const std::string& folder);
FsEntry* FindEntry(const std::string& path);
void AddEntry(const std::string& path, bool dir);

// Names are kept as UTF-8 (the control functions take them so); a wide call converts its texts
// and does its work through the ANSI twin, counted under its own name (through AsWide), or shares
// one body with it (the calls that hand texts out, kernel_environment.cpp). The ANSI calls take
// their texts as they are, so a test's ASCII names read the same both ways.
template <typename Call>
auto AsWide(const char* name, Call call) -> decltype(call()) {
    detail::g_wideName = name;
    auto result = call();
    detail::g_wideName = nullptr;
    return result;
}

}  // namespace kernel
}  // namespace winsim
