// Every platform call of a whole run fails in turn. The tool runs unattended inside driver
// installers, so whichever single call goes wrong, the run must still end, leave no handle open
// and lose no saved network. Each scenario is run once clean to count its calls; then, from a
// fresh machine each time, once per call index with that call failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"

using namespace simtest;

namespace {

const char kViewerClass[] = "TMainFrame";
const char kViewerTitle[] = "TRACE Window";
const char kBackupFolder[] = "C:\\Program Files\\Corvane\\ProfileBackup";
const size_t kProfileBytes = 890;  // every profile write stores the whole buffer
// The watchdog's 91st tick, plus the longest restore that may have started just before it
// (10 s and 3 s pauses on Windows XP).
const DWORD kLatestEnd = 91000 + 13000 + 1000;

std::string Ifc() { return std::string(kInterfacesKey) + "\\" + kGuid; }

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
        {"LoadLibraryA", ERROR_NOT_ENOUGH_MEMORY},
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

void StageWin7Backup(bool wow64) {
    SetWindows(6, 1, wow64);
    Viewer();
    InstallAdapter();
}

void StageWin7Restore(bool wow64) {
    SetWindows(6, 1, wow64);
    Viewer();
    for (const char* f : {"home.xml", "office.xml", "cafe.xml"}) winsim::AddFile(std::string(kBackupFolder) + "\\" + f);
    winsim::AddFile(std::string(kBackupFolder) + "\\readme.txt");
    WorldAt(2500, [] { InstallAdapter(/*deviceOpens=*/false); });
    WorldAt(9000, [] { winsim::AddDevice(std::string("\\\\.\\") + kGuid); });
}

const Scenario kScenarios[] = {
    // With a status and a log asked for, so that the log's calls fail in turn as well.
    {"Windows XP backup", Store::Wzc, "/b /status /log USB\\VID_AAAA&PID_BBBB", StageXpBackup},
    {"Windows XP restore", Store::Wzc, "/r USB\\VID_AAAA&PID_BBBB", StageXpRestore},
    {"Windows XP restore, minimised", Store::Wzc, "/r USB\\VID_AAAA&PID_BBBB", StageXpRestoreMinimised},
    {"Windows 7 backup", Store::Netsh, "/b USB\\VID_AAAA&PID_BBBB", [] { StageWin7Backup(false); }},
    {"Windows 7 restore", Store::Netsh, "/r /log /status USB\\VID_AAAA&PID_BBBB", [] { StageWin7Restore(false); }},
    // The release build is 32-bit: on 64-bit Windows 7 the redirection calls join in.
    {"Windows 7 64-bit backup", Store::Netsh, "/b /log /status USB\\VID_AAAA&PID_BBBB", [] { StageWin7Backup(true); }},
    {"Windows 7 64-bit restore", Store::Netsh, "/r USB\\VID_AAAA&PID_BBBB", [] { StageWin7Restore(true); }},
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

std::vector<std::string> TraceLines() {
    std::vector<std::string> out;
    for (const auto& line : winsim::CopyDataReceived(g_viewer))
        out.emplace_back(line.payload.begin(), std::find(line.payload.begin(), line.payload.end(), 0));
    return out;
}

bool Traced(const char* start) {
    for (const std::string& line : TraceLines())
        if (line.rfind(start, 0) == 0) return true;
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
    if (winsim::OpenKeyCount() != 0) o.leaks.push_back(std::to_string(winsim::OpenKeyCount()) + " registry handle(s) open");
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

// A restore: the series stands whole in one key or the other (or, where a delete failed, in both).
void CheckWzcRestore(Outcome& o) {
    for (int i = 0; i < kProfiles; ++i) {
        int copies = 0;
        for (const std::string& key : {Ifc(), std::string(kServiceKey)}) {
            if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, key, StaticName(i))) continue;
            ++copies;
            if (!Intact(winsim::ValueBytes(HKEY_LOCAL_MACHINE, key, StaticName(i)), i, true))
                o.losses.push_back(StaticName(i) + " altered in " + key);
        }
        if (copies == 0) o.losses.push_back(StaticName(i) + " in neither key");
    }
    CheckNoStrangers(o);
}

// A backup is judged by what survives the reinstall that follows it: the installer removes the
// adapter, and its interface key goes with it. A profile not in the service key by then is lost,
// unless the run said it could not be saved (a trace line of the backup or a refusal), or the run
// never reached the interface key because a call that had to come first failed.
int g_backupsExplained = 0;
void CheckWzcBackupAfterReinstall(Outcome& o) {
    CheckNoStrangers(o);
    bool reached = false;
    for (const auto& e : RunEvents({"reg-open"})) reached = reached || e.detail == "HKLM\\" + Ifc();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, Ifc().c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const std::string& name : winsim::ValueNames(HKEY_LOCAL_MACHINE, Ifc())) RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);

    bool said = Traced("[WZC backup]") || Traced("[Refused]");
    bool lostAny = false;
    for (int i = 0; i < kProfiles; ++i) {
        if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(i))) {
            lostAny = true;
            if (!said && reached) o.losses.push_back(StaticName(i) + " gone after the reinstall, and the run never said so");
        } else if (!Intact(winsim::ValueBytes(HKEY_LOCAL_MACHINE, kServiceKey, StaticName(i)), i, true)) {
            o.losses.push_back(StaticName(i) + " altered in the service key");
        }
    }
    g_backupsExplained += lostAny && (said || !reached);
    // An installer that asked for a status goes on to remove the adapter on 0: a backup that
    // kept profiles back must never say it was done.
    if (lostAny && g_exitStatus == 0 && std::strstr(g_args, "/status") != nullptr)
        o.losses.push_back("profiles kept back, and the exit status says the work was done");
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

// A connection lookup that fails leaves the instance ID in the adapter text, or an empty text when
// the name could not be read; netsh then finds no such interface and changes nothing. Anything
// else in its place would be a fault of the tool's.
bool SameCommand(const std::string& got, const std::string& clean) {
    auto g = SplitAtInterface(got);
    auto c = SplitAtInterface(clean);
    return g.first == c.first && (g.second == c.second || g.second == kGuid || g.second.empty());
}

// Calls without which no netsh command can be built or started: the dialog that carries the run,
// the restore's timers, the adapter lookup, the tool's own path and the listing of the profile
// folder. Their failure explains a command that never came, when it hit before that command.
bool Prerequisite(const std::string& function) {
    static const char* const calls[] = {"DialogBoxParamA", "SetTimer",           "RegOpenKeyExA",
                                        "RegEnumKeyExA",   "RegQueryValueExA",   "GetModuleFileNameW",
                                        "FindFirstFileW"};
    for (const char* c : calls)
        if (function == c) return true;
    return false;
}

// Calls whose failure keeps the tool from knowing it runs under WOW64 or from reaching the
// redirection functions; kernel32 without them is how Windows XP answers, so the tool goes on
// with the netsh it finds.
bool Wow64Question(const std::string& function) {
    return function == "IsWow64Process" || function == "GetModuleHandleA" || function == "LoadLibraryA" ||
           function == "GetProcAddress";
}

// Every netsh command of the clean run is started, in its order (a start that itself failed
// counts: that is the fault, and the trace shows it), or its absence is explained: a refusal in
// the trace, or the failure of a call it needed, made before the clean run reached it. No other
// command appears. Under WOW64 each start sees redirection off, or the trace says why not, and
// redirection is turned back on only after it was turned off.
void CheckNetshCommands(Outcome& o, const std::vector<std::string>& clean, const std::vector<int>& cleanAt,
                        bool wow64, const Fault& f) {
    std::vector<NetshStart> got = NetshStarts();
    size_t g = 0;
    for (size_t c = 0; c < clean.size(); ++c) {
        if (g < got.size() && SameCommand(got[g].cmdLine, clean[c])) {
            ++g;
            continue;
        }
        // The trace says so: a refusal, a listing that ended early (what it found is added), or
        // the start itself reported as failed before CreateProcessA could be called.
        bool traced = Traced("[Refused]") || Traced("[Incomplete]") || Traced("[Not saved]");
        for (const std::string& line : TraceLines())
            traced = traced || (line.rfind("[CreateProcess]cmdLine=netsh ", 0) == 0 &&
                                SameCommand(line.substr(std::strlen("[CreateProcess]cmdLine=")), clean[c]));
        bool explained = traced || (Prerequisite(f.function) && f.call < cleanAt[c]);
        if (!explained) o.losses.push_back("never started, unexplained: " + clean[c]);
    }
    for (; g < got.size(); ++g) o.losses.push_back("not a command of the clean run: " + got[g].cmdLine);

    const std::string addPrefix = "netsh wlan add profile filename=\"";
    for (const auto& c : got) {
        if (c.cmdLine.compare(0, addPrefix.size(), addPrefix) != 0) continue;
        std::string file = c.cmdLine.substr(addPrefix.size(), c.cmdLine.find('"', addPrefix.size()) - addPrefix.size());
        if (!winsim::FileExists(file)) o.losses.push_back("add for a file that is not there: " + file);
    }
    if (!wow64) return;
    for (const auto& c : got)
        if (!c.redirectionOff && !Traced("[Redirection]") && !Wow64Question(f.function))
            o.losses.push_back("the 32-bit netsh started, and the trace does not say so: " + c.cmdLine);
    int off = 0;
    for (const auto& e : RunEvents({"redirect-off", "redirect-on"})) {
        off += e.kind == "redirect-off" ? 1 : -1;
        if (off < 0 || !e.detail.empty()) {
            o.losses.push_back("redirection turned on without having been turned off");
            break;
        }
    }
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

TEST(FaultSweep, EveryCallOfEveryWholeRunFailsInTurn) {
    int runs = 0, inert = 0, unfaulted = 0, runsLosing = 0, runsLeaking = 0, runsStuck = 0;
    g_backupsExplained = 0;
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const bool backup = s.args[1] == 'b';

        // The clean run: it must itself do the whole job, or sweeping it proves little.
        int first = RunScenario(s, 0, 0);
        int last = winsim::CallCount();
        std::vector<std::string> names;
        std::vector<int> cleanAt;  // the call index of each netsh start
        for (int n = 1; n <= last; ++n) {
            names.push_back(winsim::NameOfCall(n));
            if (names.back() == "CreateProcessW") cleanAt.push_back(n);
        }
        std::vector<std::pair<int, int>> world = g_worldCalls;
        std::vector<std::string> cleanNetsh = NetshCommands();
        // CreateProcessA starts devcon too: keep the indexes of the netsh starts only.
        {
            std::vector<int> netshAt;
            size_t k = 0;
            for (const auto& p : winsim::Processes()) {
                if (p.cmdLine.compare(0, 6, "netsh ") == 0) netshAt.push_back(cleanAt[k]);
                ++k;
            }
            cleanAt = netshAt;
        }
        {
            Outcome clean;
            CheckEnded(clean, false);
            CheckLeaks(clean, Fault());
            if (s.store == Store::Wzc && !backup) CheckWzcRestore(clean);
            if (s.store == Store::Netsh) CheckNetshCommands(clean, cleanNetsh, cleanAt, IsWow64Scenario(s), Fault());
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
        int tried = 0;
        for (int n = first; n <= last; ++n) {
            bool worlds = false;
            for (const auto& r : world) worlds = worlds || (n >= r.first && n <= r.second);
            if (worlds) continue;
            Fault f{n, names[static_cast<size_t>(n - 1)]};
            if (NeverFaulted(f.function)) {
                ++unfaulted;
                continue;
            }
            RunScenario(s, n, ErrorFor(f.function));
            ++tried;
            ++perFunction[f.function];
            inert += winsim::IsInert(f.function);

            Outcome o;
            CheckEnded(o, f.function == "DialogBoxParamA");
            CheckLeaks(o, f);
            if (s.store == Store::Wzc && backup)
                CheckWzcBackupAfterReinstall(o);
            else if (s.store == Store::Wzc)
                CheckWzcRestore(o);
            else
                CheckNetshCommands(o, cleanNetsh, cleanAt, IsWow64Scenario(s), f);
            runsStuck += !o.stuck.empty();
            runsLeaking += !o.leaks.empty();
            runsLosing += !o.losses.empty();
            if (!o.stuck.empty() || !o.leaks.empty() || !o.losses.empty()) {
                ADD_FAILURE() << s.name << ": call " << n << " (" << f.function << ", error " << ErrorFor(f.function)
                              << ") failing: " << Join(o.stuck) << (o.stuck.empty() ? "" : "; ") << Join(o.leaks)
                              << (o.leaks.empty() ? "" : "; ") << Join(o.losses);
            }
        }
        runs += tried;

        std::string breakdown;
        for (const auto& f : perFunction) breakdown += " " + f.first + "=" + std::to_string(f.second);
        std::printf("[ fault sweep ] %s: %d faulted runs (calls %d to %d of the run):%s\n", s.name, tried, first, last,
                    breakdown.c_str());
    }
    const int scenarios = static_cast<int>(sizeof kScenarios / sizeof kScenarios[0]);
    RecordProperty("scenarios", scenarios);
    RecordProperty("faulted_runs", runs);
    RecordProperty("inert", inert);
    RecordProperty("runs_losing", runsLosing);
    RecordProperty("runs_leaking", runsLeaking);
    RecordProperty("runs_not_ending", runsStuck);
    std::printf("[ fault sweep ] %d faulted runs over %d scenarios, %d inert, %d losses, %d leaks, %d runs not ending "
                "(%d backups that kept profiles back said so or never reached them; %d calls of EndDialog not faulted)\n",
                runs, scenarios, inert, runsLosing, runsLeaking, runsStuck, g_backupsExplained, unfaulted);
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
    EXPECT_DEATH(winsim::FailCall("RegSetValueEx", 1, ERROR_ACCESS_DENIED), "unknown platform function \"RegSetValueEx\"");
    EXPECT_DEATH(winsim::CallCount("RegOpenKeyEx"), "unknown platform function \"RegOpenKeyEx\"");
    EXPECT_DEATH(winsim::IsInert("ShowWindows"), "unknown platform function \"ShowWindows\"");
    // An oracle may not read a timeline that was never kept.
    winsim::SetTimelineRecording(false);
    EXPECT_DEATH(winsim::Events({"reg-set"}), "recording is off");
    winsim::Reset();
    EXPECT_TRUE(winsim::Events({"reg-set"}).empty()) << "Reset turns recording on again";
}
