// Test equipment: how a test sets up and observes the simulated Windows behind winapi.h.
// Nothing in src/ includes this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "winsim/winapi.h"

namespace winsim {

// ---- The whole machine -------------------------------------------------------------------------

// Back to a clean machine: empty registry (HKLM and HKCU roots only), no files, no devices, no
// windows, clock at 0, Windows 7 (6.1 workstation, not WOW64), every kernel32 export present, no
// faults, empty timeline.
void Reset();

// ---- One timeline of everything observable ------------------------------------------------------

struct Event {
    DWORD t;           // virtual milliseconds since Reset
    std::string kind;  // one of the kinds listed in winsim/src/core.cpp, e.g. "process", "reg-set";
                       // "wait" details read "<ms waited> ended|timeout|failed <command line>"
    std::string detail;
};
const std::vector<Event>& Timeline();
// Only the events of the given kinds, in order; handy for stating a run as a sequence. A kind
// winsim does not know aborts the test with its name, as does asking while recording is off.
std::vector<Event> Events(std::initializer_list<const char*> kinds);
// "kind detail" lines at their times, for failure messages.
std::string DumpTimeline();
// Whether the event is of the given kind; a kind winsim does not know aborts the test with its
// name, so that a misspelt kind in a comparison cannot quietly match nothing.
bool IsKind(const Event& e, const char* kind);
// Records an event of a listed kind (a test may record "run-start" and "action"); any other kind aborts.
void Record(const char* kind, const std::string& detail);
// Off: no event is kept until the next Reset, which turns recording on again. For fuzzers whose
// oracles read the registry, the counts below and EventCount, never the timeline.
void SetTimelineRecording(bool on);
// Events of one listed kind since Reset, counted whether or not the timeline is kept.
int EventCount(const char* kind);

// ---- Virtual clock ------------------------------------------------------------------------------

DWORD Now();
// Runs fn when virtual time reaches `at`: between messages of a modal loop or inside a Sleep that
// spans it. Stands for the world changing around the tool (an adapter appearing, a device opening).
void At(DWORD at, std::function<void()> fn);

// ---- Fault injection ----------------------------------------------------------------------------

// The n-th call (1-based) of the named function fails with `error` (a registry function returns it,
// others set it as the last error and return their failure value). A function winsim does not
// count aborts the test with its name.
void FailCall(const std::string& function, int nth, DWORD error);
// The n-th platform call of any kind (1-based, counted from Reset) fails with `error`.
void FailNthCall(int nth, DWORD error);
// The process is killed at the n-th platform call (1-based, counted from Reset; 0: never): that
// call and every later one fail with ERROR_PROCESS_ABORTED, so nothing the run does from there on
// has any effect, as if it had been killed there. For sequences of runs on one machine.
void KillFromCall(int nth);
// The world changes just before the n-th call (1-based, counted from Reset) of the named function
// takes effect: `fn` runs once, then the call goes on as usual (failing too, if a fault or a kill
// says so). Stands for another program acting between two calls of the tool, such as the service
// deleting a value after the tool listed the key. Calls `fn` makes are counted like the tool's.
void BeforeCall(const std::string& function, int nth, std::function<void()> fn);
// No fault pending and no kill: for the next run of a sequence, which keeps the machine.
void ClearFaults();
int CallCount();                             // platform calls made since Reset
int CallCount(const std::string& function);  // calls of one function since Reset
std::string NameOfCall(int nth);             // which function the n-th call was
bool FaultFired();                           // whether any injected fault has triggered

// ---- Registry -----------------------------------------------------------------------------------

int OpenKeyCount();  // registry handles open now (predefined roots not counted)
bool KeyExists(HKEY root, const std::string& path);
// The key (made when missing) may be opened by SYSTEM only, as the network class key's
// "Properties" subkey on Windows: every RegOpenKeyExA of it fails with ERROR_ACCESS_DENIED.
void MakeSystemOnly(HKEY root, const std::string& path);
bool ValueExists(HKEY root, const std::string& path, const std::string& name);
std::vector<BYTE> ValueBytes(HKEY root, const std::string& path, const std::string& name);
DWORD ValueType(HKEY root, const std::string& path, const std::string& name);
std::vector<std::string> ValueNames(HKEY root, const std::string& path);  // in creation order
// Every value of the key, in creation order, handed over in place (nothing is copied); false
// when the key does not exist. For oracles that read whole keys many times over.
bool VisitValues(HKEY root, const std::string& path,
                 const std::function<void(const std::string& name, DWORD type, const BYTE* data, size_t size)>& visit);

// Every key and value under every root, one line each in a fixed order (keys in enumeration order,
// values in creation order, data in hex): two machines whose registries differ give different
// texts. For oracles that compare a whole run with another.
std::string RegistryDump();

// ---- Kernel objects, files and devices ----------------------------------------------------------

int OpenHandleCount();                                    // file, device, search, process and thread handles open now
void SetModuleFileName(const std::string& path);          // default "C:\\Program Files\\Corvane\\corvane.exe"
void SetModuleFileNameResult(DWORD length, DWORD error);  // force a short/failed answer (0 = normal)
void AddDevice(const std::string& path);                  // "\\\\.\\{GUID}" opens from now on
// The device is gone (an adapter unplugged, or plugged into another port, where it gets an instance
// of its own); as on Windows, its class subkey and its keys stay in the registry.
void RemoveDevice(const std::string& path);
void AddDirectory(const std::string& path);  // parents are created too
void AddFile(const std::string& path);
// A file holding these bytes (made, or overwritten), as another program writes it: no call of the
// tool's is counted, so a program's effects (OnProgramStart) and a test's plant can use it.
void AddFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Every folder and entry of the file system, one line each in a fixed order, and every device.
std::string FileSystemDump();
// A file's bytes as written through WriteFile (empty for a file added by AddFile).
std::string FileBytes(const std::string& path);
// Another program holds the file open with this access and share mode until the next Reset: an
// open that the two share modes do not allow fails with ERROR_SHARING_VIOLATION.
void HoldOpen(const std::string& path, DWORD access, DWORD share);
// The local date and time at virtual time 0; GetLocalTime adds the virtual clock to it. A fresh
// machine starts at 2026-03-14 09:26:53.000 (a Saturday).
void SetLocalTimeAtStart(const SYSTEMTIME& at);
// Listing order of FindFirstFileA/FindNextFileA within one folder: creation order unless set here.
void SetListingOrder(const std::string& folder, const std::vector<std::string>& names);
// Where Windows keeps its programs: GetSystemDirectoryA gives "C:\\Windows\\system32",
// GetWindowsDirectoryA "C:\\Windows". A fresh machine holds the programs the tool starts where
// they belong: "C:\\Windows\\system32\\netsh.exe" and "devcon.exe" beside the default executable
// path. Tests take them away with DeleteFileA or plant others with AddFile.
extern const char* const kSystemFolder;
extern const char* const kWindowsFolder;
// The process's current folder (default "C:\\Users\\Public\\Downloads", an empty folder that
// anyone may write to), searched by CreateProcessA with no application name.
void SetCurrentFolder(const std::string& path);
// The process's environment as GetEnvironmentVariableA reads it; PATH is
// "C:\\Windows\\system32;C:\\Windows" on a fresh machine.
void SetEnvironment(const std::string& name, const std::string& value);
void RemoveEnvironment(const std::string& name);

// The ANSI code page WideCharToMultiByte uses for CP_ACP: 1252 (the default) or 65001 (UTF-8,
// which takes no conversion flags). Names given to winsim are UTF-8; the wide calls see them
// whole, the ANSI calls as their bytes.
void SetAnsiCodePage(UINT codePage);

// ---- Version and kernel32 exports ----------------------------------------------------------------

struct Version {
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    DWORD major = 6;
    DWORD minor = 1;
    std::string csd;  // szCSDVersion
    BYTE productType = VER_NT_WORKSTATION;
    bool acceptsEx = true;     // false: the 156-byte record is refused, as before NT 4 SP6
    bool failsAlways = false;  // both record sizes refused
};
void SetVersion(const Version& v);
void SetWow64(bool underWow64);  // answer of IsWow64Process
// "IsWow64Process", "Wow64DisableWow64FsRedirection", "Wow64RevertWow64FsRedirection"
void RemoveExport(const std::string& name);
void SetKernel32Loadable(bool loadable);  // false: LoadLibraryA/GetModuleHandleA fail
bool RedirectionOff();                    // the thread's file-system redirection now

// ---- Processes ----------------------------------------------------------------------------------

struct ProcessStart {
    DWORD t;
    bool appNameNull;
    std::string appName;  // as passed, empty when null
    std::string image;    // the file that runs (empty when the start failed)
    std::string cmdLine;
    bool processAttrsNull;
    bool threadAttrsNull;
    BOOL inheritHandles;
    DWORD creationFlags;
    bool environmentNull;
    bool currentDirNull;
    STARTUPINFOA startup;
    bool piGiven;
    bool redirectionOff;  // the thread's redirection state at the start
    bool started;
    DWORD error;  // last error left by the call
};
const std::vector<ProcessStart>& Processes();
// Starts of a program whose first token is `program` (case-insensitive, without ".exe") fail
// with `error`; ERROR_FILE_NOT_FOUND is what a missing program gives.
void FailProgram(const std::string& program, DWORD error);
// The last-error value a successful start leaves behind (Windows often leaves one set).
void SetLastErrorAfterStart(DWORD error);
// How long a started program runs before its process handle is signalled (default 0: it has
// ended by the time anyone waits). INFINITE: it never ends.
void SetProgramRunTime(const std::string& program, DWORD milliseconds);
// The exit code a started program ends with (default 0), as GetExitCodeProcess reads it.
void SetProgramExitCode(const std::string& program, DWORD exitCode);
// Stands for what started programs do: called at each successful start with the command line; its
// answer is the exit code (it may change files and keys, through this header, as the program would).
// An empty function: programs do nothing and exit as set above.
void OnProgramStart(std::function<DWORD(const std::string& cmdLine)> act);
// Another process holds the named mutex until virtual time `until` (INFINITE: for ever); then it
// releases it, or with `abandon` ends without releasing it (a waiter gets WAIT_ABANDONED). The
// name is as that process spells it, in `session`: "Global\\X" is one object for the whole
// machine, a bare "X" (or "Local\\X") one of that session's own.
const DWORD kOurSession = 0xFFFFFFFF;
void HoldMutex(const std::string& name, DWORD until, bool abandon = false, DWORD session = kOurSession);
// The session this process runs in (1 unless set; 0 is the services' session).
void SetSessionId(DWORD session);
// The SDDL text of the descriptor a mutex (by its name) or a folder (by its path) was made with;
// empty when it was made with the default access (or not by this process). AllowedTrustees
// lists the trustees its allow entries name ("SY", "BA", "WD", ...), in order.
std::string AccessOf(const std::string& object);
std::vector<std::string> AllowedTrustees(const std::string& sddl);
// Descriptors handed out and not yet given back with LocalFree.
int DescriptorCount();
// Whether this process owns the named mutex now (taken and neither released nor closed).
bool MutexHeldByUs(const std::string& name);

// ---- Modules and the WLAN service -------------------------------------------------------------

// wlanapi.dll lies at `path` from now on (the file is added too). A fresh machine has none, as
// Windows XP SP2 has none; a test puts it where Windows 7 keeps it ("C:\\Windows\\system32") or
// somewhere else, to see that the tool never loads it from there. LoadLibraryExW loads it only by
// a path naming one of these files; a bare name or any other path fails with ERROR_MOD_NOT_FOUND.
// Under WOW64 with file-system redirection off, a copy in the system folder is the 64-bit one and
// fails with ERROR_BAD_EXE_FORMAT, as a 64-bit DLL does in a 32-bit process.
void PutWlanApi(const std::string& path);
// Every path LoadLibraryExW was asked for, in order, as given (UTF-8).
const std::vector<std::string>& ModuleLoads();
int LoadedModuleCount();  // libraries loaded and not yet freed, counting each load
int WlanHandleCount();    // WLAN client handles open now
int WlanMemoryCount();    // lists the service handed out that WlanFreeMemory has not taken back

// The WLAN service. Stopped: WlanOpenHandle fails with ERROR_SERVICE_NOT_ACTIVE.
void SetWlanServiceRunning(bool running);
// An interface the service knows, by its GUID ("{...}", as NetCfgInstanceId spells it) and its
// connection's name (which netsh's interface= names). Removing it forgets its profiles, as an
// uninstalled adapter's are gone; the reinstalled adapter comes back under a new GUID.
void AddWlanInterface(const std::string& guid, const std::string& connectionName);
void RemoveWlanInterface(const std::string& guid);
// A profile added to the interface as Windows adds one: on top of the list, below the group-policy
// profiles (a group-policy profile goes on top of those). A name already in the list keeps its
// place. A started "netsh wlan add profile filename=\"F\" interface=\"Y\"" adds the same way, the
// profile named by F's <name> element (or, for a file without bytes, by F's name after "Y-" and
// without ".xml"), once the service is next asked anything.
void AddWlanProfile(const std::string& guid, const std::string& name, bool groupPolicy = false);
// The interface's list in the service's order, a group-policy profile as "[gp] <name>"; empty for
// an interface the service does not know.
std::vector<std::string> WlanProfiles(const std::string& guid);

// ---- Windows, dialogs, timers -------------------------------------------------------------------

struct CopyData {
    DWORD t;
    WPARAM wParam;
    ULONG_PTR dwData;
    std::vector<BYTE> payload;  // exactly cbData bytes as the receiver gets them
};
// A top-level window of another process, e.g. a trace viewer.
HWND AddWindow(const std::string& className, const std::string& title);
const std::vector<CopyData>& CopyDataReceived(HWND window);
// The window's thread stops answering from now on: sends to it get no reply and receive nothing.
// The system calls a window hung once it has not answered for 5 s (or at once with `knownHung`,
// as for a window that stopped long before the run); SMTO_ABORTIFHUNG then gives up at once.
void HangWindow(HWND window, bool knownHung = false);

HWND DialogWindow();                          // the modal dialog now running, or null
void SetTemplateMissing(bool missing);        // DialogBoxParamA fails, as with no template
void SetIconMissing(bool missing);            // LoadIconA gives null
void SetIconic(bool iconic);                  // the dialog is minimised
void SetClientSize(LONG width, LONG height);  // client rectangle of the dialog
void SetIconSize(int cx, int cy);             // SM_CXICON, SM_CYICON
// A message sent to the running dialog from outside at virtual time `at` (a close request, IDOK).
void PostAt(DWORD at, UINT msg, WPARAM wParam, LPARAM lParam);

struct TimerState {
    UINT_PTR id;
    UINT interval;
};
std::vector<TimerState> ActiveTimers();
bool DialogVisible();  // visibility of the dialog window now
int DialogsRun();      // how many DialogBoxParamA loops ran to an end

// The command line GetCommandLineA returns.
void SetCommandLine(const std::string& cmdLine);

}  // namespace winsim
