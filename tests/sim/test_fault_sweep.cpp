// Every platform call of a whole run fails in turn. The tool runs unattended inside driver
// installers, so whichever single call goes wrong, the run must still end, leave no handle open
// and lose no saved network. Each scenario is run once clean to count its calls; then, from a
// fresh machine each time, once per call index with that call failing.
#include <gtest/gtest.h>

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

// What a failing call of each function plausibly reports on a real machine.
DWORD ErrorFor(const std::string& function) {
    static const std::map<std::string, DWORD> errors = {
        {"CloseHandle", ERROR_INVALID_HANDLE},
        {"FindClose", ERROR_INVALID_HANDLE},
        {"FindNextFileA", ERROR_NOT_ENOUGH_MEMORY},
        {"GetModuleFileNameA", ERROR_NOT_ENOUGH_MEMORY},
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
    {"Windows XP backup", Store::Wzc, "/b USB\\VID_AAAA&PID_BBBB", StageXpBackup},
    {"Windows XP restore", Store::Wzc, "/r USB\\VID_AAAA&PID_BBBB", StageXpRestore},
    {"Windows 7 backup", Store::Netsh, "/b USB\\VID_AAAA&PID_BBBB", [] { StageWin7Backup(false); }},
    {"Windows 7 restore", Store::Netsh, "/r USB\\VID_AAAA&PID_BBBB", [] { StageWin7Restore(false); }},
    // The release build is 32-bit: on 64-bit Windows 7 the redirection calls join in.
    {"Windows 7 64-bit backup", Store::Netsh, "/b USB\\VID_AAAA&PID_BBBB", [] { StageWin7Backup(true); }},
    {"Windows 7 64-bit restore", Store::Netsh, "/r USB\\VID_AAAA&PID_BBBB", [] { StageWin7Restore(true); }},
};

// One run from a fresh machine; `failAt` 0 runs it clean. Returns the index of the first call
// of the tool's own run.
int RunScenario(const Scenario& s, int failAt, DWORD error) {
    winsim::Reset();
    g_worldCalls.clear();
    s.stage();
    int first = winsim::CallCount() + 1;
    if (failAt > 0) winsim::FailNthCall(failAt, error);
    RunTool(s.args);
    return first;
}

// ---- What must hold after every run, whatever failed ---------------------------------------------

struct Outcome {
    std::vector<std::string> stuck, leaks, losses;
};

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

void CheckLeaks(Outcome& o) {
    if (winsim::OpenKeyCount() != 0) o.leaks.push_back(std::to_string(winsim::OpenKeyCount()) + " registry handle(s) open");
    if (winsim::OpenHandleCount() != 0)
        o.leaks.push_back(std::to_string(winsim::OpenHandleCount()) + " kernel handle(s) open");
    if (winsim::RedirectionOff()) o.leaks.push_back("file-system redirection left off");
}

// The value holds profile i as it was saved: its bytes, then zeros only.
bool Intact(const std::vector<BYTE>& got, int i) {
    std::vector<BYTE> want = Original(i);
    if (got.size() < want.size()) return false;
    for (size_t j = 0; j < got.size(); ++j)
        if (got[j] != (j < want.size() ? want[j] : 0)) return false;
    return true;
}

void CheckWzcProfiles(Outcome& o) {
    for (int i = 0; i < kProfiles; ++i) {
        int copies = 0;
        for (const std::string& key : {Ifc(), std::string(kServiceKey)}) {
            if (!winsim::ValueExists(HKEY_LOCAL_MACHINE, key, StaticName(i))) continue;
            ++copies;
            if (!Intact(winsim::ValueBytes(HKEY_LOCAL_MACHINE, key, StaticName(i)), i))
                o.losses.push_back(StaticName(i) + " altered in " + key);
        }
        if (copies == 0) o.losses.push_back(StaticName(i) + " in neither key");
    }
    for (const std::string& key : {Ifc(), std::string(kServiceKey)})
        for (const std::string& name : winsim::ValueNames(HKEY_LOCAL_MACHINE, key)) {
            bool known = false;
            for (int i = 0; i < kProfiles; ++i) known = known || name == StaticName(i);
            if (!known) o.losses.push_back("unexpected value " + name + " in " + key);
        }
}

std::vector<std::string> NetshCommands() {
    std::vector<std::string> out;
    for (const auto& p : winsim::Processes())
        if (p.cmdLine.compare(0, 6, "netsh ") == 0) out.push_back(p.cmdLine);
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

// The profile files are netsh's alone; what the tool can lose is a command. Either every netsh
// command of the clean run was started, in its order (a start that itself failed counts: that is
// the fault, and the trace shows it), or none was and the run ended before reaching them.
// A connection lookup that fails leaves the instance ID in the adapter text, or an empty text
// when the name could not be read; that text is handed to netsh, which then finds no such
// interface and changes nothing. Anything else in its place would be a fault of the tool's.
void CheckNetshCommands(Outcome& o, const std::vector<std::string>& clean) {
    std::vector<std::string> got = NetshCommands();
    bool same = got.empty() || got.size() == clean.size();
    for (size_t i = 0; same && i < got.size(); ++i) {
        auto g = SplitAtInterface(got[i]);
        auto c = SplitAtInterface(clean[i]);
        same = g.first == c.first && (g.second == c.second || g.second == kGuid || g.second.empty());
    }
    if (!same) {
        std::string all;
        for (const auto& c : got) all += "\n      " + c;
        o.losses.push_back("netsh commands are not the clean run's:" + all);
    }
    const std::string addPrefix = "netsh wlan add profile filename=\"";
    for (const auto& c : got) {
        if (c.compare(0, addPrefix.size(), addPrefix) != 0) continue;
        std::string file = c.substr(addPrefix.size(), c.find('"', addPrefix.size()) - addPrefix.size());
        if (!winsim::FileExists(file)) o.losses.push_back("add for a file that is not there: " + file);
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
// never ends.
bool CannotFail(const std::string& function) { return function == "EndDialog"; }

TEST(FaultSweep, EveryCallOfEveryWholeRunFailsInTurn) {
    int sites = 0, runsLosing = 0, runsLeaking = 0, runsStuck = 0;
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);

        // The clean run: it must itself do the whole job, or sweeping it proves little.
        int first = RunScenario(s, 0, 0);
        int last = winsim::CallCount();
        std::vector<std::string> names;
        for (int n = 1; n <= last; ++n) names.push_back(winsim::NameOfCall(n));
        std::vector<std::pair<int, int>> world = g_worldCalls;
        std::vector<std::string> cleanNetsh = NetshCommands();
        {
            Outcome clean;
            CheckEnded(clean, false);
            CheckLeaks(clean);
            if (s.store == Store::Wzc) CheckWzcProfiles(clean);
            ASSERT_TRUE(clean.stuck.empty() && clean.leaks.empty() && clean.losses.empty())
                << Join(clean.stuck) << Join(clean.leaks) << Join(clean.losses) << "\n"
                << winsim::DumpTimeline();
        }
        if (s.store == Store::Wzc) {
            const std::string done = s.args[1] == 'b' ? std::string(kServiceKey) : Ifc();
            ASSERT_EQ(winsim::ValueNames(HKEY_LOCAL_MACHINE, done).size(), static_cast<size_t>(kProfiles))
                << "the clean run moved every profile";
        } else {
            ASSERT_EQ(cleanNetsh.size(), s.args[1] == 'b' ? 1u : 3u) << winsim::DumpTimeline();
        }

        std::map<std::string, int> perFunction;
        int tried = 0;
        for (int n = first; n <= last; ++n) {
            bool worlds = false;
            for (const auto& r : world) worlds = worlds || (n >= r.first && n <= r.second);
            if (worlds) continue;
            const std::string& function = names[static_cast<size_t>(n - 1)];
            if (CannotFail(function)) continue;
            RunScenario(s, n, ErrorFor(function));
            ++tried;
            ++perFunction[function];

            Outcome o;
            CheckEnded(o, function == "DialogBoxParamA");
            CheckLeaks(o);
            if (s.store == Store::Wzc)
                CheckWzcProfiles(o);
            else
                CheckNetshCommands(o, cleanNetsh);
            runsStuck += !o.stuck.empty();
            runsLeaking += !o.leaks.empty();
            runsLosing += !o.losses.empty();
            if (!o.stuck.empty() || !o.leaks.empty() || !o.losses.empty()) {
                ADD_FAILURE() << s.name << ": call " << n << " (" << function << ", error " << ErrorFor(function)
                              << ") failing: " << Join(o.stuck) << (o.stuck.empty() ? "" : "; ") << Join(o.leaks)
                              << (o.leaks.empty() ? "" : "; ") << Join(o.losses);
            }
        }
        sites += tried;

        std::string breakdown;
        for (const auto& f : perFunction) breakdown += " " + f.first + "=" + std::to_string(f.second);
        std::printf("[ fault sweep ] %s: %d call sites (calls %d to %d of the run):%s\n", s.name, tried, first, last,
                    breakdown.c_str());
    }
    const int scenarios = static_cast<int>(sizeof kScenarios / sizeof kScenarios[0]);
    RecordProperty("scenarios", scenarios);
    RecordProperty("call_sites", sites);
    RecordProperty("runs_losing", runsLosing);
    RecordProperty("runs_leaking", runsLeaking);
    RecordProperty("runs_not_ending", runsStuck);
    std::printf("[ fault sweep ] %d scenarios x %d call sites, %d losses, %d leaks, %d runs not ending\n", scenarios,
                sites, runsLosing, runsLeaking, runsStuck);
}

// ---- Faults the sweep found, stated as the behaviour they must keep ------------------------------

// FindNextFileA failing midway (ERROR_NOT_ENOUGH_MEMORY here; on a real machine also a folder
// that vanishes or a dropped network path) must not pass for the end of the listing: the restore
// would add the first files only and end as if it had added all. Like running out of memory for
// the list, it is refused whole, with a trace line.
TEST(FaultSweepFindings, RestoreWhoseProfileListingFailsMidwayAddsNoneAndSaysWhy) {
    winsim::Reset();
    StageWin7Restore(false);
    winsim::FailCall("FindNextFileA", 1, ERROR_NOT_ENOUGH_MEMORY);
    RunTool("/r USB\\VID_AAAA&PID_BBBB");

    EXPECT_TRUE(winsim::FaultFired());
    EXPECT_TRUE(NetshCommands().empty()) << winsim::DumpTimeline();
    bool traced = false;
    for (const auto& line : winsim::CopyDataReceived(g_viewer))
        traced = traced || std::string(line.payload.begin(), line.payload.end()).rfind("[Refused]profile restore", 0) == 0;
    EXPECT_TRUE(traced) << "a trace line says why nothing was restored";
    EXPECT_TRUE(winsim::Events({"dialog-stuck"}).empty());
    EXPECT_EQ(winsim::OpenHandleCount(), 0);
    EXPECT_EQ(winsim::OpenKeyCount(), 0);
}

}  // namespace
