// Every platform call of a whole run fails in turn. The tool runs unattended inside driver
// installers, so whichever single call goes wrong, the run must still end, leave no handle open
// and lose no saved network. Each scenario is run once clean to count its calls; then, from a
// fresh machine each time, once per call index with that call failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "discovery/os_version.h"
#include "sim_fixture.h"
#include "support/saved_set.h"

using namespace simtest;

namespace {

const char kViewerClass[] = "TMainFrame";
const char kViewerTitle[] = "TRACE Window";
const size_t kProfileBytes = 890;  // every profile write stores the whole buffer
// The watchdog's 91st tick, plus the longest restore that may have started just before it
// (10 s and 3 s pauses on Windows XP).
const DWORD kLatestEnd = 91000 + 13000 + 1000;

// Documented values winsim's subset of the headers does not name.
const DWORD kErrorNoSystemResources = 1450;
const DWORD kErrorNotEnoughQuota = 1816;
const DWORD kErrorInvalidFunction = 1;

// What a failing call of each function plausibly reports on a real machine.
DWORD ErrorFor(const std::string& function) {
    static const std::map<std::string, DWORD> errors = {
        {"CloseHandle", ERROR_INVALID_HANDLE},
        {"FindClose", ERROR_INVALID_HANDLE},
        {"FindNextFileW", ERROR_NOT_ENOUGH_MEMORY},
        {"GetModuleFileNameW", ERROR_NOT_ENOUGH_MEMORY},
        {"GetVersionExA", ERROR_INVALID_PARAMETER},
        {"GetProcAddress", ERROR_PROC_NOT_FOUND},
        {"InitCommonControlsEx", ERROR_NOT_ENOUGH_MEMORY},
        {"DialogBoxParamA", ERROR_NOT_ENOUGH_MEMORY},  // desktop heap exhausted
        {"EndDialog", ERROR_INVALID_WINDOW_HANDLE},
        {"SetTimer", ERROR_NOT_ENOUGH_MEMORY},
        {"KillTimer", ERROR_INVALID_PARAMETER},
        {"GetClientRect", ERROR_INVALID_WINDOW_HANDLE},
        {"LoadIconA", ERROR_NOT_ENOUGH_MEMORY},
        {"PostMessageA", kErrorNotEnoughQuota},
        {"RegCloseKey", ERROR_INVALID_HANDLE},
        {"RegSetValueExA", kErrorNoSystemResources},
        // What 32-bit Windows answers; on 64-bit Windows a corrupted thread state.
        {"Wow64DisableWow64FsRedirection", kErrorInvalidFunction},
        {"Wow64RevertWow64FsRedirection", ERROR_INVALID_PARAMETER},
        {"IsWow64Process", ERROR_INVALID_HANDLE},
        // A window or device context the system no longer knows.
        {"ShowWindow", ERROR_INVALID_WINDOW_HANDLE},
        {"IsIconic", ERROR_INVALID_WINDOW_HANDLE},
        {"BeginPaint", ERROR_INVALID_WINDOW_HANDLE},
        {"DrawIcon", ERROR_INVALID_HANDLE},
        {"GetSystemMetrics", ERROR_INVALID_PARAMETER},
    };
    auto it = errors.find(function);
    // Registry reads and opens, files, devices, process starts and cross-process messages:
    // refused access is what a locked-down or security-software machine gives.
    return it == errors.end() ? ERROR_ACCESS_DENIED : it->second;
}

enum class Store { Wzc, Netsh };

struct Scenario {
    const char* name;
    Store store;
    const char* args;
    void (*stage)();  // the machine before the run, and the world changing during it
};

// Calls made by the test's own world changes (an adapter appearing) are not the tool's; the
// sweep records where they fall and does not fail them.
std::vector<std::pair<int, int>> g_worldCalls;

void WorldAt(DWORD at, std::function<void()> fn) {
    winsim::At(at, [fn] {
        int first = winsim::CallCount() + 1;
        fn();
        g_worldCalls.emplace_back(first, winsim::CallCount());
    });
}

std::vector<BYTE> Original(int i) {
    static const size_t sizes[] = {500, 300, 890, 120};
    return Profile(i, sizes[i % 4]);
}
const int kProfiles = 4;

HWND g_viewer = nullptr;
void Viewer() { g_viewer = winsim::AddWindow(kViewerClass, kViewerTitle); }

void StageXpBackup() {
    SetWindows(5, 1);
    Viewer();
    InstallAdapter();
    for (int i = 0; i < kProfiles; ++i) SetBinary(Ifc(), StaticName(i), Original(i));
}

// After a backup and an uninstall: the series in the service key, the adapter gone. Its keys
// come back at 2.5 s, its device opens at 9 s, so lookups and a probe fail before they succeed.
void StageXpRestore() {
    SetWindows(5, 1);
    Viewer();
    for (int i = 0; i < kProfiles; ++i) {
        std::vector<BYTE> saved = Original(i);
        saved.resize(kProfileBytes, 0);
        SetBinary(kServiceKey, StaticName(i), saved);
    }
    WorldAt(2500, [] { InstallAdapter(/*deviceOpens=*/false); });
    WorldAt(9000, [] { winsim::AddDevice(std::string("\\\\.\\") + kGuid); });
}

// An installer that starts the tool minimised: its paints draw the icon.
void StageXpRestoreMinimised() {
    StageXpRestore();
    winsim::SetIconic(true);
}

// The export takes a while, as on a real machine: a backup that stops waiting for it early ends
// before its profiles are written. The connection has the name a French Windows gives it, whose
// "\xC3\xA9" (UTF-8 for e with acute) the ANSI code page spells: the trace must carry it as such.
void StageWin7Backup(bool wow64) {
    SetWindows(6, 1, wow64);
    Viewer();
    InstallAdapter(true, "Connexion r\xC3\xA9seau sans fil");
    winsim::SetProgramRunTime("netsh", 1500);
    ExportWrites({"Home", "Office"});
}

// netsh's add as Windows answers it: the profile goes onto the interface (winsim's WLAN service takes
// it from the start), and the add ends with 1 when the interface or the file is not there.
const char kConnection[] = "Wireless Network Connection";
DWORD NetshAdd(const std::string& cmdLine) {
    const std::string file = "filename=\"", ifc = "interface=\"";
    size_t f = cmdLine.find(file), i = cmdLine.find(ifc);
    if (cmdLine.rfind("netsh wlan add profile ", 0) != 0 || f == std::string::npos || i == std::string::npos) return 0;
    f += file.size();
    i += ifc.size();
    std::string path = cmdLine.substr(f, cmdLine.find('"', f) - f);
    std::string name = cmdLine.substr(i, cmdLine.find('"', i) - i);
    return (name == kConnection || name == kGuid) && winsim::FileExists(path) ? 0 : 1;
}

void StageWin7Restore(bool wow64) {
    SetWindows(6, 1, wow64);
    Viewer();
    winsim::AddWlanInterface(kGuid, kConnection);
    winsim::OnProgramStart(NetshAdd);
    for (const char* f : {"home.xml", "office.xml", "cafe.xml"}) winsim::AddFile(std::string(kBackupFolder) + "\\" + f);
    winsim::AddFile(std::string(kBackupFolder) + "\\readme.txt");
    // The record the backup left (written as another program would: no call of the run's).
    winsim::AddFile(kBackupFolder + "\\" + testsupport::SavedRecordName(kPrefix),
                    testsupport::SavedRecordText(kPrefix, "Wireless Network Connection",
                                                 {{"home.xml", ""}, {"office.xml", ""}, {"cafe.xml", ""}}));
    WorldAt(2500, [] { InstallAdapter(/*deviceOpens=*/false); });
    WorldAt(9000, [] { winsim::AddDevice(std::string("\\\\.\\") + kGuid); });
}

// devcon in a tools folder on PATH only, not beside the tool nor in the system folders: the
// program search must walk every place before it finds it.
void StageXpRestoreDevconOnPath() {
    StageXpRestore();
    ::DeleteFileA("C:\\Program Files\\Corvane\\devcon.exe");
    winsim::AddFile("C:\\Tools\\devcon.exe");
    winsim::SetEnvironment("PATH", "C:\\Windows\\system32;C:\\Windows;C:\\Tools");
}

// devcon in the Windows folder, which PATH does not name: found only by asking for that folder.
void StageXpBackupDevconInWindows() {
    StageXpBackup();
    ::DeleteFileA("C:\\Program Files\\Corvane\\devcon.exe");
    winsim::AddFile("C:\\Windows\\devcon.exe");
    winsim::SetEnvironment("PATH", "C:\\Windows\\system32");
}

// Every run asks for a status: an installer that reads it removes the adapter on any code below 4
// after a backup, and goes on as if every network were back after a restore, so a run that kept
// profiles back must say so in its code.
const Scenario kScenarios[] = {
    // With a status and a log asked for, so that the log's calls fail in turn as well.
    {"Windows XP backup", Store::Wzc, "/b /status /log USB\\VID_AAAA&PID_BBBB", StageXpBackup},
    {"Windows XP backup, devcon in the Windows folder", Store::Wzc, "/b /status USB\\VID_AAAA&PID_BBBB",
     StageXpBackupDevconInWindows},
    {"Windows XP restore", Store::Wzc, "/r /status USB\\VID_AAAA&PID_BBBB", StageXpRestore},
    {"Windows XP restore, minimised", Store::Wzc, "/r /status USB\\VID_AAAA&PID_BBBB", StageXpRestoreMinimised},
    {"Windows XP restore, devcon on PATH", Store::Wzc, "/r /status USB\\VID_AAAA&PID_BBBB", StageXpRestoreDevconOnPath},
    {"Windows 7 backup", Store::Netsh, "/b /status USB\\VID_AAAA&PID_BBBB", [] { StageWin7Backup(false); }},
    {"Windows 7 restore", Store::Netsh, "/r /log /status USB\\VID_AAAA&PID_BBBB", [] { StageWin7Restore(false); }},
    // The release build is 32-bit: on 64-bit Windows 7 the redirection calls join in.
    {"Windows 7 64-bit backup", Store::Netsh, "/b /log /status USB\\VID_AAAA&PID_BBBB", [] { StageWin7Backup(true); }},
    {"Windows 7 64-bit restore", Store::Netsh, "/r /status USB\\VID_AAAA&PID_BBBB", [] { StageWin7Restore(true); }},
};

// One run from a fresh machine; `failAt` 0 runs it clean. Returns the index of the first call
// of the tool's own run.
// The command line and exit status of the last run (0 unless its command line asked for one).
const char* g_args = "";
int g_exitStatus = 0;

int RunScenario(const Scenario& s, int failAt, DWORD error) {
    winsim::Reset();
    g_worldCalls.clear();
    s.stage();
    int first = winsim::CallCount() + 1;
    if (failAt > 0) winsim::FailNthCall(failAt, error);
    g_args = s.args;
    g_exitStatus = RunTool(s.args);
    return first;
}

// ---- What must hold after every run, whatever failed ---------------------------------------------

// The one injected fault of a run: which call failed, and which function it was.
struct Fault {
    int call = 0;  // 0: the clean run
    std::string function;
};

struct Outcome {
    std::vector<std::string> stuck, leaks, losses;
};

bool Traced(const char* start) {
    for (const std::string& line : Lines(g_viewer))
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// A line with the tag that reports the error the fault injected ("error 5", not "error 50"): the
// tool says why it did less, and the why is the failure that was made to happen.
bool TracedWithError(const char* tag, const Fault& f) {
    const std::string error = "error " + std::to_string(ErrorFor(f.function));
    for (const std::string& line : Lines(g_viewer)) {
        if (line.rfind(tag, 0) != 0) continue;
        for (size_t at = line.find(error); at != std::string::npos; at = line.find(error, at + 1)) {
            size_t end = at + error.size();
            if (end == line.size() || line[end] < '0' || line[end] > '9') return true;
        }
    }
    return false;
}

// Where the trace says a move of the profile store stopped: the index of "[tag]stopped at
// Static#NNNN", kUnreached for "[tag]the profiles could not be reached", kSilent for neither.
const int kUnreached = -1;
const int kSilent = -2;
int StoppedAt(const char* tag) {
    const std::string stopped = std::string(tag) + "stopped at Static#";
    const std::string unreached = std::string(tag) + "the profiles could not be reached";
    for (const std::string& line : Lines(g_viewer)) {
        if (line.rfind(stopped, 0) == 0) return std::atoi(line.c_str() + stopped.size());
        if (line.rfind(unreached, 0) == 0) return kUnreached;
    }
    return kSilent;
}

// The version code the run's first line reports, or -1 without one.
int RunLineCode() {
    const std::string code = "version code ";
    for (const std::string& line : Lines(g_viewer))
        if (line.rfind("[Run]", 0) == 0 && line.find(code) != std::string::npos)
            return std::atoi(line.c_str() + line.find(code) + code.size());
    return -1;
}

// The profiles `missing` were not moved. That is no loss when the trace says why, tied to what
// failed: the move stopped at a profile no later than any of them, the store could not be
// reached, or the run ended early on the injected error (the lookup of a backup, the run's window
// or timers). A run that neither moved them nor said why loses them.
bool MoveExplained(Outcome& o, const char* tag, const std::vector<int>& missing, const Fault& f, const char* what) {
    if (missing.empty()) return true;
    int stopped = StoppedAt(tag);
    if (stopped >= 0) {
        for (int i : missing)
            if (i < stopped)
                o.losses.push_back(StaticName(i) + " " + what +
                                   ", though the trace says the move stopped at the later " + StaticName(stopped));
        return true;
    }
    if (stopped == kUnreached || TracedWithError("[Lookup failed]", f) || TracedWithError("[Gave up]", f)) return true;
    for (int i : missing) o.losses.push_back(StaticName(i) + " " + what + ", and the run never said why");
    return false;
}

void CheckEnded(Outcome& o, bool dialogFailed) {
    if (!winsim::Events({"dialog-stuck"}).empty()) o.stuck.push_back("the run never ended");
    // A dialog that could not be created runs no loop at all.
    int dialogs = dialogFailed ? 0 : 1;
    if (winsim::DialogsRun() != dialogs)
        o.stuck.push_back("dialogs run: " + std::to_string(winsim::DialogsRun()) + ", expected " +
                          std::to_string(dialogs));
    if (EndTime() != 0xFFFFFFFF && EndTime() > kLatestEnd)
        o.stuck.push_back("ended only at " + std::to_string(EndTime()) + " ms");
}

void CheckLeaks(Outcome& o, const Fault& f) {
    if (winsim::OpenKeyCount() != 0)
        o.leaks.push_back(std::to_string(winsim::OpenKeyCount()) + " registry handle(s) open");
    if (winsim::OpenHandleCount() != 0)
        o.leaks.push_back(std::to_string(winsim::OpenHandleCount()) + " kernel handle(s) open");
    // Only a failed revert leaves it off: then nothing the tool could call would turn it on.
    if (winsim::RedirectionOff() && f.function != "Wow64RevertWow64FsRedirection")
        o.leaks.push_back("file-system redirection left off");
}

// The value holds profile i as it was saved: its bytes at their places, then zeros only, and
// exactly as many bytes as the tool stores.
bool Intact(const std::vector<BYTE>& got, int i, bool storedSize) {
    std::vector<BYTE> want = Original(i);
    if (got.size() != (storedSize ? kProfileBytes : want.size())) return false;
    for (size_t j = 0; j < got.size(); ++j)
        if (got[j] != (j < want.size() ? want[j] : 0)) return false;
    return true;
}

void CheckNoStrangers(Outcome& o) {
    for (const std::string& key : {Ifc(), std::string(kServiceKey)})
        for (const std::string& name : winsim::ValueNames(HKEY_LOCAL_MACHINE, key)) {
            bool known = false;
            for (int i = 0; i < kProfiles; ++i) known = known || name == StaticName(i);
            if (!known) o.losses.push_back("unexpected value " + name + " in " + key);
        }
}

// A restore: the series stands whole in one key or the other (or, where a delete failed, in both),
// and every profile is back in the interface key unless the trace says why not.
void CheckWzcRestore(Outcome& o, const Fault& f) {
    std::vector<int> left;
    for (int i = 0; i < kProfiles; ++i) {
        int copies = 0;
        for (const std::string& key : {Ifc(), std::string(kServiceKey)}) {
            if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, key, StaticName(i))) continue;
            ++copies;
            if (!Intact(winsim::ValueBytes(HKEY_LOCAL_MACHINE, key, StaticName(i)), i, true))
                o.losses.push_back(StaticName(i) + " altered in " + key);
        }
        if (copies == 0) o.losses.push_back(StaticName(i) + " in neither key");
        if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, Ifc(), StaticName(i))) left.push_back(i);
    }
    CheckNoStrangers(o);
    MoveExplained(o, "[WZC restore]", left, f, "not restored");
}

// An installer that asked for a status goes on to remove the adapter on any code below 4 (done, or
// nothing to do): a backup that kept profiles back must give 4 or more.
void CheckBackupStatus(Outcome& o, bool keptBack) {
    if (std::strstr(g_args, "/status") == nullptr) {
        o.losses.push_back("a backup scenario without /status: its exit status is not judged");
        return;
    }
    if (keptBack && g_exitStatus < 4)
        o.losses.push_back("profiles kept back, and the exit status " + std::to_string(g_exitStatus) +
                           " tells the installer to go on");
}

// A restore that kept profiles back (any not on the adapter when it ended) must say so in its
// status: below 4, the installer takes the adapter's networks for back and the user finds them
// missing. Counted for the figure line.
std::string Join(const std::vector<std::string>& v);
int g_restoresJudged = 0, g_restoresKeptBack = 0;
void CheckRestoreStatus(Outcome& o, const std::vector<std::string>& keptBack) {
    ++g_restoresJudged;
    if (keptBack.empty()) return;
    ++g_restoresKeptBack;
    if (std::strstr(g_args, "/status") == nullptr) {
        o.losses.push_back("a restore scenario without /status: its exit status is not judged");
        return;
    }
    if (g_exitStatus < 4)
        o.losses.push_back("a restore kept back " + Join(keptBack) + ", and its exit status " +
                           std::to_string(g_exitStatus) + " tells the installer every network is back");
}

// The profiles of the XP restore not in the adapter's interface key.
std::vector<std::string> WzcKeptBack() {
    std::vector<std::string> out;
    for (int i = 0; i < kProfiles; ++i)
        if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, Ifc(), StaticName(i))) out.push_back(StaticName(i));
    return out;
}

// The profiles of the Windows 7 restore's files not on the adapter's interface.
std::vector<std::string> NetshKeptBack() {
    std::vector<std::string> on = winsim::WlanProfiles(kGuid), out;
    for (const char* name : {"home", "office", "cafe"})
        if (std::find(on.begin(), on.end(), name) == on.end()) out.push_back(name);
    return out;
}

// A backup is judged by what survives the reinstall that follows it: the installer removes the
// adapter, and its interface key goes with it. A profile not in the service key by then is lost,
// unless the trace says why it was not saved.
int g_backupsExplained = 0;
void CheckWzcBackupAfterReinstall(Outcome& o, const Fault& f) {
    CheckNoStrangers(o);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, Ifc().c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const std::string& name : winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc())) RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);

    std::vector<int> lost;
    for (int i = 0; i < kProfiles; ++i) {
        if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(i)))
            lost.push_back(i);
        else if (!Intact(winsim::ValueBytes(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(i)), i, true))
            o.losses.push_back(StaticName(i) + " altered in the service key");
    }
    g_backupsExplained += !lost.empty() && MoveExplained(o, "[WZC backup]", lost, f, "gone after the reinstall");
    CheckBackupStatus(o, !lost.empty());
}

struct NetshStart {
    std::string cmdLine;
    bool redirectionOff;
};

std::vector<NetshStart> NetshStarts() {
    std::vector<NetshStart> out;
    for (const auto& p : winsim::Processes())
        if (p.cmdLine.compare(0, 6, "netsh ") == 0) out.push_back(NetshStart{p.cmdLine, p.redirectionOff});
    return out;
}

std::vector<std::string> NetshCommands() {
    std::vector<std::string> out;
    for (const auto& p : NetshStarts()) out.push_back(p.cmdLine);
    return out;
}

// A netsh command cut at its interface value: the head names the action and the file, the value
// is the connection name the lookup gave.
std::pair<std::string, std::string> SplitAtInterface(const std::string& command) {
    const std::string piece = "\" interface=\"";
    size_t at = command.find(piece);
    if (at == std::string::npos) return {command, std::string()};
    std::string value = command.substr(at + piece.size());
    if (!value.empty() && value.back() == '"') value.pop_back();
    return {command.substr(0, at), value};
}

// A command as its trace line carries it: winsim keeps texts in UTF-8, the viewer gets the ANSI
// code page (Windows-1252 here), which spells the Latin-1 letters the sweep's names use.
std::string AsTraced(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
            unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
            out += cp >= 0xA0 ? static_cast<char>(cp) : '?';
        } else if (b >= 0xC0) {
            out += '?';
        }
    }
    return out;
}

// A connection lookup that fails leaves the instance ID in the adapter text, or an empty text when
// the name could not be read; netsh then finds no such interface and changes nothing. Anything
// else in its place would be a fault of the tool's.
bool SameCommand(const std::string& got, const std::string& clean) {
    auto g = SplitAtInterface(got);
    auto c = SplitAtInterface(clean);
    return g.first == c.first && (g.second == c.second || g.second == kGuid || g.second.empty());
}

// Every netsh command of the clean run is started, in its order (a start that itself failed
// counts: that is the fault, and the trace shows it), or the trace says why it was not, tied to the
// failure: the tool's own path unreadable, the profile folder not listed or not made, the adapter
// lookup of a backup or the run's window or timers failing with the injected error. No other
// command appears. Under WOW64 each start sees redirection off, or the trace says why not: a
// [Redirection] line with the injected error, or a first line whose version code shows that the
// tool did not know it ran under WOW64. Redirection is turned back on only after it was turned off.
void CheckNetshCommands(Outcome& o, const std::vector<std::string>& clean, bool wow64, const Fault& f) {
    std::vector<NetshStart> got = NetshStarts();
    size_t g = 0;
    for (size_t c = 0; c < clean.size(); ++c) {
        if (g < got.size() && SameCommand(got[g].cmdLine, clean[c])) {
            ++g;
            continue;
        }
        bool explained = (f.function == "GetModuleFileNameW" && Traced("[Refused]netsh profile transfer: ")) ||
                         TracedWithError("[Incomplete]", f) || TracedWithError("[Not saved]", f) ||
                         TracedWithError("[Lookup failed]", f) || TracedWithError("[Gave up]", f);
        for (const std::string& line : Lines(g_viewer))
            explained =
                explained || (line.rfind("[CreateProcess]cmdLine=netsh ", 0) == 0 &&
                              SameCommand(line.substr(std::strlen("[CreateProcess]cmdLine=")), AsTraced(clean[c])));
        if (!explained) o.losses.push_back("never started, and the trace does not say why: " + clean[c]);
    }
    for (; g < got.size(); ++g) o.losses.push_back("not a command of the clean run: " + got[g].cmdLine);

    const std::string addPrefix = "netsh wlan add profile filename=\"";
    for (const auto& c : got) {
        if (c.cmdLine.compare(0, addPrefix.size(), addPrefix) != 0) continue;
        std::string file = c.cmdLine.substr(addPrefix.size(), c.cmdLine.find('"', addPrefix.size()) - addPrefix.size());
        if (!winsim::FileExists(file)) o.losses.push_back("add for a file that is not there: " + file);
    }
    if (!wow64) return;
    const int code = RunLineCode();
    const bool knewWow64 = code == OS_VISTA_WOW64 || code == OS_WIN7_WOW64;
    for (const auto& c : got)
        if (!c.redirectionOff && knewWow64 && !TracedWithError("[Redirection]", f))
            o.losses.push_back("the 32-bit netsh started after the run knew it was under WOW64 (version code " +
                               std::to_string(code) + "), and the trace does not say why: " + c.cmdLine);
    int off = 0;
    for (const auto& e : RunEvents({"redirect-off", "redirect-on"})) {
        off += winsim::IsKind(e, "redirect-off") ? 1 : -1;
        if (off < 0 || !e.detail.empty()) {
            o.losses.push_back("redirection turned on without having been turned off");
            break;
        }
    }
}

// Everything a user, the installer or the trace viewer can see of a run: the registry and the file
// system it leaves, every program started (when, which file, with redirection on or off, whether it
// started), every trace line and when it came, what the window showed, and when the run ended. Two
// runs with the same text cannot be told apart from outside.
std::string Observed() {
    std::string out = winsim::RegistryDump() + winsim::FileSystemDump();
    for (const auto& p : winsim::Processes())
        out += "start " + std::to_string(p.t) + " " + p.image + " | " + p.cmdLine +
               (p.redirectionOff ? " | redirection off" : " | redirection on") + (p.started ? "" : " | failed") + "\n";
    for (const auto& line : winsim::CopyDataReceived(g_viewer))
        out += "trace " + std::to_string(line.t) + " " +
               std::string(line.payload.begin(), std::find(line.payload.begin(), line.payload.end(), 0)) + "\n";
    for (const auto& e : RunEvents({"show", "seticon", "erase-bkgnd", "draw-icon", "dialog-end"}))
        out += std::to_string(e.t) + " " + e.kind + " " + e.detail + "\n";
    out += winsim::RedirectionOff() ? "redirection left off\n" : "";
    return out;
}

// The installer removes the adapter as soon as a backup ends: an export that was started must have
// ended by then, or the trace must say that it may not have.
// An export that never started, or had not ended, saved less than the adapter had: its exit status
// must say so.
void CheckExportWaited(Outcome& o) {
    bool started = false;
    for (const auto& p : winsim::Processes())
        started = started || (p.started && p.cmdLine.compare(0, 18, "netsh wlan export ") == 0);
    bool ended = false;
    for (const auto& e : RunEvents({"wait"}))
        ended = ended || e.detail.find(" ended netsh wlan export ") != std::string::npos;
    CheckBackupStatus(o, !started || !ended);
    if (!started) return;
    if (!ended && !Traced("[Timeout]") && !Traced("[Wait]"))
        o.losses.push_back("the backup ended before its export had, and the trace does not say so");
}

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : "; ") + s;
    return out;
}

// ---- The sweep ------------------------------------------------------------------------------------

// EndDialog fails only for a handle that names no dialog; the tool passes its own dialog's, from
// inside that dialog's procedure. Failing it anyway would only show that a dialog nobody ends
// never ends. Its calls are counted and reported apart.
bool NeverFaulted(const std::string& function) { return function == "EndDialog"; }

bool IsWow64Scenario(const Scenario& s) { return std::strstr(s.name, "64-bit") != nullptr; }

// Functions whose failure left every run of every scenario exactly as the clean run, each with the
// reason why no failure of it can change what a user sees. A function whose faults all go unseen must
// be listed here or given a scenario where its failure shows; one listed here whose failure shows
// somewhere has outgrown its reason, and the sweep fails until the list is looked at again.
const std::map<std::string, const char*> kReviewedNoEffect = {
    {"CloseHandle",
     "the tool closes each process, thread and device handle when done with it and reads nothing "
     "from the answer; the handle is gone either way"},
    {"RegCloseKey", "every key is closed when done with, and nothing is read from the answer"},
    {"ReleaseMutex",
     "the run's lock is let go at its very end, and closing its handle lets it go all the same; a "
     "later run would take it as abandoned, which no single run can show"},
    {"FindClose", "the listing has been read to its end when the search is closed"},
    {"LocalFree",
     "only the access list's descriptor is given back with it, once the object it was made for "
     "exists; a failure leaves a few bytes to the process's end and nothing the user can see"},
    {"GetVersionExA",
     "a refused long record is asked again with the short one, which gives every version its "
     "code but 5.2, and XP x64, Server 2003 and an unknown version all save nothing"},
    {"InitCommonControlsEx",
     "the hidden dialog holds only user32's own controls; nothing it shows needs a "
     "common control's class"},
};

// Every call of the clean run is either faulted or stated as not: the world's own calls and the
// calls of EndDialog. A sweep that tried fewer proves less than its figure says.
void CheckEveryCallTried(const char* scenario, int first, int last, int tried, int unfaulted, int worldCalls,
                         int fired) {
    EXPECT_GT(tried, 0) << scenario << ": no call was faulted";
    EXPECT_EQ(tried + unfaulted + worldCalls, last - first + 1)
        << scenario << ": " << tried << " faulted, " << unfaulted << " not faulted by rule and " << worldCalls
        << " of the world's, of the " << last - first + 1 << " calls of the clean run";
    EXPECT_EQ(fired, tried) << scenario << ": faulted runs in which the fault never fired";
}

// "CloseHandle 42, RegCloseKey 40" and whether every function whose faults all went unseen is
// reviewed; failures name what does not match.
std::string NoEffectByFunction(const std::map<std::string, int>& faulted, const std::map<std::string, int>& unseen,
                               bool* reviewed) {
    std::vector<std::pair<int, std::string>> order;
    for (const auto& f : unseen)
        if (f.second > 0) order.emplace_back(-f.second, f.first);
    std::sort(order.begin(), order.end());
    std::string out;
    for (const auto& f : order) out += (out.empty() ? "" : ", ") + f.second + " " + std::to_string(-f.first);
    *reviewed = true;
    for (const auto& f : faulted) {
        auto u = unseen.find(f.first);
        bool allUnseen = u != unseen.end() && u->second == f.second;
        bool listed = kReviewedNoEffect.count(f.first) > 0;
        if (allUnseen && !listed) {
            *reviewed = false;
            ADD_FAILURE() << "every faulted run of " << f.first << " (" << f.second
                          << ") looks exactly like the clean run: give it a scenario where its failure shows, or "
                             "list it in kReviewedNoEffect with the reason it cannot show";
        }
        if (!allUnseen && listed) {
            *reviewed = false;
            ADD_FAILURE() << f.first << " is listed as a failure nobody can see, but "
                          << f.second - (u == unseen.end() ? 0 : u->second) << " of its " << f.second
                          << " faulted runs differ from the clean run: its reason no longer holds";
        }
    }
    for (const auto& r : kReviewedNoEffect)
        if (faulted.count(r.first) == 0) {
            *reviewed = false;
            ADD_FAILURE() << r.first << " is listed as a failure nobody can see, but no scenario calls it";
        }
    return out;
}

TEST(FaultSweep, EveryCallOfEveryWholeRunFailsInTurn) {
    int runs = 0, unfaulted = 0, runsLosing = 0, runsLeaking = 0, runsStuck = 0;
    std::map<std::string, int> faulted, unseen;  // by function: faulted runs, and those no one could tell apart
    g_backupsExplained = 0;
    g_restoresJudged = 0;
    g_restoresKeptBack = 0;
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const bool backup = s.args[1] == 'b';

        // The clean run: it must itself do the whole job, or sweeping it proves little.
        int first = RunScenario(s, 0, 0);
        int last = winsim::CallCount();
        std::vector<std::string> names;
        for (int n = 1; n <= last; ++n) names.push_back(winsim::NameOfCall(n));
        std::vector<std::pair<int, int>> world = g_worldCalls;
        int worldCalls = 0;
        for (const auto& r : world) worldCalls += r.second - r.first + 1;
        const std::string cleanObserved = Observed();
        std::vector<std::string> cleanNetsh = NetshCommands();
        {
            Outcome clean;
            CheckEnded(clean, false);
            CheckLeaks(clean, Fault());
            if (s.store == Store::Wzc && !backup) CheckWzcRestore(clean, Fault());
            if (s.store == Store::Netsh) CheckNetshCommands(clean, cleanNetsh, IsWow64Scenario(s), Fault());
            if (!backup) {
                std::vector<std::string> keptBack = s.store == Store::Wzc ? WzcKeptBack() : NetshKeptBack();
                if (!keptBack.empty()) clean.losses.push_back("the clean restore kept back " + Join(keptBack));
            }
            ASSERT_TRUE(clean.stuck.empty() && clean.leaks.empty() && clean.losses.empty())
                << Join(clean.stuck) << Join(clean.leaks) << Join(clean.losses) << "\n"
                << winsim::DumpTimeline();
        }
        if (s.store == Store::Wzc) {
            const std::string done = backup ? std::string(kServiceKey) : Ifc();
            ASSERT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, done).size(), static_cast<size_t>(kProfiles))
                << "the clean run moved every profile";
        } else {
            ASSERT_EQ(cleanNetsh.size(), backup ? 1u : 3u) << winsim::DumpTimeline();
            for (const auto& p : NetshStarts())
                ASSERT_EQ(p.redirectionOff, IsWow64Scenario(s)) << "the clean run starts the 64-bit netsh";
        }

        std::map<std::string, int> perFunction;
        int tried = 0, fired = 0, skipped = 0;
        for (int n = first; n <= last; ++n) {
            bool worlds = false;
            for (const auto& r : world) worlds = worlds || (n >= r.first && n <= r.second);
            if (worlds) continue;
            Fault f{n, names[static_cast<size_t>(n - 1)]};
            if (NeverFaulted(f.function)) {
                ++skipped;
                continue;
            }
            RunScenario(s, n, ErrorFor(f.function));
            ++tried;
            fired += winsim::FaultFired();
            ++perFunction[f.function];
            ++faulted[f.function];
            // Read before the checks below, which play the reinstall on the registry.
            if (Observed() == cleanObserved) ++unseen[f.function];

            Outcome o;
            CheckEnded(o, f.function == "DialogBoxParamA");
            CheckLeaks(o, f);
            if (s.store == Store::Wzc && backup)
                CheckWzcBackupAfterReinstall(o, f);
            else if (s.store == Store::Wzc)
                CheckWzcRestore(o, f);
            else
                CheckNetshCommands(o, cleanNetsh, IsWow64Scenario(s), f);
            if (s.store == Store::Netsh && backup) CheckExportWaited(o);
            if (!backup) CheckRestoreStatus(o, s.store == Store::Wzc ? WzcKeptBack() : NetshKeptBack());
            runsStuck += !o.stuck.empty();
            runsLeaking += !o.leaks.empty();
            runsLosing += !o.losses.empty();
            if (!o.stuck.empty() || !o.leaks.empty() || !o.losses.empty()) {
                ADD_FAILURE() << s.name << ": call " << n << " (" << f.function << ", error " << ErrorFor(f.function)
                              << ") failing: " << Join(o.stuck) << (o.stuck.empty() ? "" : "; ") << Join(o.leaks)
                              << (o.leaks.empty() ? "" : "; ") << Join(o.losses);
            }
        }
        CheckEveryCallTried(s.name, first, last, tried, skipped, worldCalls, fired);
        runs += tried;
        unfaulted += skipped;

        std::string breakdown;
        for (const auto& f : perFunction) breakdown += " " + f.first + "=" + std::to_string(f.second);
        std::printf("[ sweep scenario ] %s: %d faulted runs (calls %d to %d of the run):%s\n", s.name, tried, first,
                    last, breakdown.c_str());
    }
    int noEffect = 0;
    for (const auto& f : unseen) noEffect += f.second;
    bool reviewed = false;
    std::string byFunction = NoEffectByFunction(faulted, unseen, &reviewed);
    const int scenarios = static_cast<int>(sizeof kScenarios / sizeof kScenarios[0]);
    RecordProperty("scenarios", scenarios);
    RecordProperty("faulted_runs", runs);
    RecordProperty("no_visible_effect", noEffect);
    RecordProperty("runs_losing", runsLosing);
    RecordProperty("runs_leaking", runsLeaking);
    RecordProperty("runs_not_ending", runsStuck);
    RecordProperty("restores_judged", g_restoresJudged);
    std::printf(
        "[ fault sweep ] %d faulted runs over %d scenarios, %d with no visible effect (%s: %s), %d losses, %d "
        "leaks, %d runs not ending (%d backups that kept profiles back said why; %d faulted restores judged by "
        "their status, %d of them kept profiles back; %d calls of EndDialog not faulted)\n",
        runs, scenarios, noEffect, reviewed ? "reviewed" : "NOT REVIEWED", byFunction.c_str(), runsLosing, runsLeaking,
        runsStuck, g_backupsExplained, g_restoresJudged, g_restoresKeptBack, unfaulted);
}

// ---- Faults the sweep found, stated as the behaviour they must keep ------------------------------

// A listing that fails midway is covered where the restore adds what it found and says so.

}  // namespace

// ---- winsim's own vocabulary ----------------------------------------------------------------------

// A misspelt event kind or function name must stop the test that used it: asked of the timeline,
// it would match nothing, and "nothing happened" would pass.
TEST(WinsimVocabularyDeathTest, UnknownNamesAbortWithTheName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    winsim::Reset();
    EXPECT_DEATH(winsim::Events({"reg-sett"}), "unknown event kind \"reg-sett\"");
    EXPECT_DEATH(winsim::Record("reg-writ", ""), "unknown event kind \"reg-writ\"");
    EXPECT_DEATH(winsim::IsKind(winsim::Event{0, "reg-set", ""}, "reg-sets"), "unknown event kind \"reg-sets\"");
    EXPECT_DEATH(winsim::FailCall("RegSetValueEx", 1, ERROR_ACCESS_DENIED),
                 "unknown platform function \"RegSetValueEx\"");
    EXPECT_DEATH(winsim::CallCount("RegOpenKeyEx"), "unknown platform function \"RegOpenKeyEx\"");
    // An oracle may not read a timeline that was never kept.
    winsim::SetTimelineRecording(false);
    EXPECT_DEATH(winsim::Events({"reg-set"}), "recording is off");
    winsim::Reset();
    EXPECT_TRUE(winsim::Events({"reg-set"}).empty()) << "Reset turns recording on again";
}
