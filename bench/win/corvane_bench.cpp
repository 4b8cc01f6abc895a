// The Windows benchmark: each of the tool's operations timed side by side with a floor that makes
// the same platform calls with none of our logic, in one run, the sides alternating sample by
// sample (A B, then B A, ...) so that drift in the machine falls on both. Every figure is the
// median of its samples; the ratio is ours over the floor's.
//
//   mover    MoveStaticProfiles over N "Static#" values  vs  a RegQueryValueExA, RegSetValueExA,
//            RegDeleteValueA loop over the same values and keys
//   lookup   FindAdapterInstanceId, the match last among N adapter subkeys  vs  a RegEnumKeyExA,
//            RegOpenKeyExA, RegQueryValueExA loop, at several N
//   run      a whole Windows XP backup run of corvane.exe (ten profiles)  vs  corvane_floor.exe,
//            which shows the same dialog template, starts "devcon rescan" hidden and ends; both
//            as whole processes started with CreateProcessA and waited for
//   add      the restore's add loop (TransferWlanProfiles adding, with no pause between adds)
//            instead of taken  vs  a plain CreateProcessA loop over the same command lines
//
// Some rows are marked "attribution": floors with one more of the design's platform calls
// added, to show where a difference comes from. They are not the floor.
//
// Registry work under Wine is done by wineserver, a separate process, so every registry call is
// a round trip; the samples are long enough (tens of milliseconds) that the clock is not the
// limit. The benchmark runs in a prefix of its own and removes what it wrote when it ends.
// Nothing here asserts a time: the exit status is non-zero only when an operation did not do its
// work.
#include "platform/win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/adapter_lookup.h"
#include "discovery/os_version.h"
#include "transfer/wlan_transfer.h"
#include "transfer/wzc_store.h"

namespace {

const char kClassKey[] = "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kServiceKey[] = "Software\\Microsoft\\WZCSVC";
const char kInterfacesKey[] = "Software\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
// Wine's per-program Windows version; both sides of the whole run are told the same one.
const char* const kAppDefaultsKeys[] = {"Software\\Wine\\AppDefaults\\corvane.exe",
                                        "Software\\Wine\\AppDefaults\\corvane_floor.exe",
                                        "Software\\Wine\\AppDefaults\\corvane_floor_cc.exe"};
const char kGuid[] = "{6b29fc40-ca47-1067-b31d-00dd010662da}";
const char kPrefix[] = "USB\\VID_AAAA&PID_BBBB";
const char kMatchingId[] = "USB\\VID_AAAA&PID_BBBB&REV_0001";
const char kConnection[] = "Wireless Network Connection";
const wchar_t kConnectionW[] = L"Wireless Network Connection";
// The prefix the add loop's files are recorded for, and its record's name beside them.
const char kBenchPrefix[] = "USB\\VID_AAAA&PID_BBBB";
const char kBenchRecord[] = "USB#VID_AAAA&PID_BBBB.saved";

struct Options {
    int values = 1000;
    std::vector<int> sizes{10, 100, 1000, 10000};
    int moverPairs = 15;
    int lookupSamples = 11;
    double lookupSampleMs = 40.0;
    int runPairs = 31;
    int runProfiles = 10;
    int addFiles = 20;
    int addPairs = 15;
    bool mover = true, lookup = true, run = true, add = true;
};

int g_failures = 0;

void Fail(const char* what) {
    std::printf("FAILED: %s\n", what);
    std::fflush(stdout);
    ++g_failures;
}

// ---- Clock and statistics ------------------------------------------------------------------------

double g_ticksPerMs = 0;

double NowMs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / g_ticksPerMs;
}

// The q-quantile (0 to 1) by linear interpolation between the sorted samples.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    size_t below = static_cast<size_t>(at);
    if (below + 1 >= v.size()) return v.back();
    return v[below] + (v[below + 1] - v[below]) * (at - static_cast<double>(below));
}

double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The sides of one comparison, run in turn: forward on even rounds, backward on odd ones.
struct Side {
    const char* label;
    double (*sample)(void* context);  // one timed sample, in milliseconds
    std::vector<double> ms;
};

void Alternate(std::vector<Side>& sides, int rounds, void* context) {
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[round % 2 == 0 ? k : sides.size() - 1 - k];
            side.ms.push_back(side.sample(context));
        }
    }
}

void PrintSide(const Side& side) {
    std::printf("  %-62s %10.3f ms   (fastest %.3f)\n", side.label, Median(side.ms), Min(side.ms));
}

// The ratio of two sides as the median of the ratios of each round's two samples, which were
// taken next to each other: a machine that is busier in one round than in the next then weighs
// on both of its samples alike. The ratio of the medians is printed beside it.
std::vector<double> RoundRatios(const Side& ours, const Side& floor) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.ms.size() && i < floor.ms.size(); ++i)
        if (floor.ms[i] > 0) ratios.push_back(ours.ms[i] / floor.ms[i]);
    return ratios;
}

double PairedRatio(const Side& ours, const Side& floor) { return Median(RoundRatios(ours, floor)); }

// Prints the paired ratio with the middle half of the round ratios (how far one round's ratio
// can be trusted on this machine), the ratio of the medians and the ratio of the fastest samples
// (each side's cost with the least interference from the rest of the machine).
double PrintRatio(const char* label, const Side& ours, const Side& floor, double target) {
    std::vector<double> ratios = RoundRatios(ours, floor);
    double paired = Median(ratios);
    double medians = Median(floor.ms) > 0 ? Median(ours.ms) / Median(floor.ms) : 0;
    double fastest = Min(floor.ms) > 0 ? Min(ours.ms) / Min(floor.ms) : 0;
    std::printf("  %-62s %10.3f", label, paired);
    if (target > 0) std::printf("   target <= %.1f: %s", target, paired <= target ? "met" : "MISSED");
    std::printf("\n  %62s (rounds' middle half %.3f to %.3f; medians %.3f; fastest %.3f)\n", "", Quantile(ratios, 0.25),
                Quantile(ratios, 0.75), medians, fastest);
    return paired;
}

// ---- Registry and files (set-up only, never timed) -------------------------------------------------

HKEY CreateKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        Fail(("cannot create the key " + path).c_str());
        return nullptr;
    }
    return key;
}

void SetText(HKEY key, const char* name, const char* text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
}

std::string StaticName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "Static#%04d", index);
    return name;
}

// Profile values of the full 890 bytes, each with its own bytes: the mover then reads each in one
// call after the first, and every write on both sides stores the same 890 bytes.
void FillProfiles(const std::string& path, int count) {
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, path);
    if (!key) return;
    BYTE data[WZC_PROFILE_BYTES];
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < sizeof data; ++j) data[j] = static_cast<BYTE>(i * 31 + j * 7 + 1);
        RegSetValueExA(key, StaticName(i).c_str(), 0, REG_BINARY, data, sizeof data);
    }
    RegCloseKey(key);
}

// Removes "Static#0000" on until the first that is missing, so both sides start from the same
// empty destination.
void ClearProfiles(const std::string& path) {
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, path);
    if (!key) return;
    for (int i = 0; RegDeleteValueA(key, StaticName(i).c_str()) == ERROR_SUCCESS; ++i) {
    }
    RegCloseKey(key);
}

int CountProfiles(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    int n = 0;
    while (RegQueryValueExA(key, StaticName(n).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) ++n;
    RegCloseKey(key);
    return n;
}

HKEY OpenFull(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        Fail(("cannot open the key " + path).c_str());
        return nullptr;
    }
    return key;
}

std::string g_benchDir;  // the folder of this program, with its trailing backslash

std::string BenchDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// ---- Children: all of them run inside one job, so that the benchmark can wait until every
// process it caused (corvane.exe, and the devcon or netsh that those start and forget) has gone
// before the next sample begins.

HANDLE g_job = nullptr;
int g_stuckWaits = 0;

// Waits until every other process of the job has ended, each by its own handle: the job's count
// of active processes alone can stay up under Wine after a child has gone.
void WaitForChildren() {
    if (g_job == nullptr) {
        Sleep(300);  // without a job: a pause long enough for the test doubles to end
        return;
    }
    const double deadline = NowMs() + 20000;
    for (;;) {
        struct {
            JOBOBJECT_BASIC_PROCESS_ID_LIST head;
            ULONG_PTR more[255];
        } list;
        std::memset(&list, 0, sizeof list);
        if (!QueryInformationJobObject(g_job, JobObjectBasicProcessIdList, &list, sizeof list, nullptr)) {
            Sleep(300);
            return;
        }
        bool waited = false;
        for (DWORD i = 0; i < list.head.NumberOfProcessIdsInList; ++i) {
            DWORD id = static_cast<DWORD>(list.head.ProcessIdList[i]);
            if (id == GetCurrentProcessId()) continue;
            HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, id);
            if (child == nullptr) continue;  // gone already
            double left = deadline - NowMs();
            DWORD result = WaitForSingleObject(child, left > 0 ? static_cast<DWORD>(left) : 0);
            CloseHandle(child);
            if (result == WAIT_TIMEOUT) {
                ++g_stuckWaits;
                std::printf("  (a child process, id %lu, still runs after 20 s; going on)\n",
                            static_cast<unsigned long>(id));
                return;
            }
            waited = true;
        }
        if (!waited) return;
    }
}

STARTUPINFOA HiddenStartup() {
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    return startup;
}

// ---- 1. The profile mover --------------------------------------------------------------------------

struct MoverContext {
    int values;
    std::string source;  // the interface key
};

void PrepareMove(const MoverContext& c) {
    ClearProfiles(kServiceKey);
    FillProfiles(c.source, c.values);
}

void CheckMoved(const MoverContext& c, const char* who) {
    if (CountProfiles(kServiceKey) != c.values || CountProfiles(c.source) != 0)
        Fail((std::string(who) + " did not move every value").c_str());
}

double MoverSample(void* p) {
    MoverContext& c = *static_cast<MoverContext*>(p);
    PrepareMove(c);
    HKEY source = OpenFull(c.source);
    double t0 = NowMs();
    MoveStaticProfiles(source, nullptr);
    double t1 = NowMs();
    RegCloseKey(source);
    CheckMoved(c, "the mover");
    return t1 - t0;
}

double MoverFloorSample(void* p) {
    MoverContext& c = *static_cast<MoverContext*>(p);
    PrepareMove(c);
    HKEY source = OpenFull(c.source);
    HKEY dest = OpenFull(kServiceKey);
    BYTE data[WZC_PROFILE_BYTES];
    char name[WZC_NAME_BYTES];
    double t0 = NowMs();
    for (int i = 0;; ++i) {
        std::snprintf(name, sizeof name, "Static#%04d", i);
        DWORD size = sizeof data;
        if (RegQueryValueExA(source, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) break;
        RegSetValueExA(dest, name, 0, REG_BINARY, data, sizeof data);
        RegDeleteValueA(source, name);
    }
    double t1 = NowMs();
    RegCloseKey(dest);
    RegCloseKey(source);
    CheckMoved(c, "the mover's floor");
    return t1 - t0;
}

// Attribution: the floor plus what the design adds in platform calls: the destination key opened
// and closed for every value, and the first value read twice (its size learnt from a 1-byte read).
double MoverDesignCallsSample(void* p) {
    MoverContext& c = *static_cast<MoverContext*>(p);
    PrepareMove(c);
    HKEY source = OpenFull(c.source);
    BYTE data[WZC_PROFILE_BYTES];
    char name[WZC_NAME_BYTES];
    DWORD offer = 1;
    double t0 = NowMs();
    for (int i = 0;; ++i) {
        std::snprintf(name, sizeof name, "Static#%04d", i);
        DWORD size = offer;
        LSTATUS rc = RegQueryValueExA(source, name, nullptr, nullptr, data, &size);
        if (rc == ERROR_MORE_DATA) {
            offer = size;
            rc = RegQueryValueExA(source, name, nullptr, nullptr, data, &size);
        }
        if (rc != ERROR_SUCCESS) break;
        HKEY dest = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_ALL_ACCESS, &dest);
        RegSetValueExA(dest, name, 0, REG_BINARY, data, sizeof data);
        RegCloseKey(dest);
        RegDeleteValueA(source, name);
    }
    double t1 = NowMs();
    RegCloseKey(source);
    CheckMoved(c, "the attribution loop");
    return t1 - t0;
}

void BenchMover(const Options& o) {
    MoverContext c{o.values, std::string(kInterfacesKey) + "\\" + kGuid};
    std::vector<Side> sides{{"mover: MoveStaticProfiles", &MoverSample, {}},
                            {"floor: RegQueryValueExA, RegSetValueExA, RegDeleteValueA loop", &MoverFloorSample, {}},
                            {"attribution: floor + per-value open/close + first 1-byte read", &MoverDesignCallsSample, {}}};
    Alternate(sides, o.moverPairs, &c);
    std::printf("\n1. Profile mover, %d \"Static#\" values of %d bytes (%d rounds, medians)\n", o.values,
                static_cast<int>(WZC_PROFILE_BYTES), o.moverPairs);
    for (const Side& s : sides) PrintSide(s);
    PrintRatio("ratio mover / floor", sides[0], sides[1], 1.5);
    PrintRatio("ratio attribution / floor", sides[2], sides[1], 0);
    PrintRatio("ratio mover / attribution", sides[0], sides[2], 0);
    ClearProfiles(kServiceKey);
    std::fflush(stdout);
}

// ---- 2. The adapter lookup -------------------------------------------------------------------------

struct LookupContext {
    int subkeys;     // adapter subkeys under the class key; the last one matches
    int calls;       // lookups per sample
};

std::string SubkeyName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", index);
    return name;
}

// The other adapters of a busy machine: ids that share the bus prefix but not the device.
void SetAdapter(int index, bool match) {
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\" + SubkeyName(index));
    if (!key) return;
    char id[64], guid[64];
    std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X&REV_0001", 0x1000 + index % 0x8000, index);
    std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-000000000000}", index);
    SetText(key, "MatchingDeviceId", match ? kMatchingId : id);
    SetText(key, "NetCfgInstanceId", match ? kGuid : guid);
    RegCloseKey(key);
}

double LookupSample(void* p) {
    LookupContext& c = *static_cast<LookupContext*>(p);
    HardwarePrefix prefix = {};
    std::memcpy(prefix.text, kPrefix, sizeof kPrefix);
    InstanceId id = {};
    bool found = true;
    double t0 = NowMs();
    for (int k = 0; k < c.calls; ++k) found = FindAdapterInstanceId(prefix, id) && found;
    double t1 = NowMs();
    if (!found || std::strcmp(id.text, kGuid) != 0) Fail("the lookup did not find the adapter");
    return (t1 - t0) / c.calls;
}

// The floor knows where the match is and only makes the calls: enumerate, open, read the id;
// at the last subkey also the instance ID.
double LookupFloor(const LookupContext& c, bool fullPath) {
    char name[MAX_PATH], path[MAX_PATH], value[MAX_PATH];
    double t0 = NowMs();
    for (int k = 0; k < c.calls; ++k) {
        HKEY cls = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_READ, &cls);
        for (int i = 0; i < c.subkeys; ++i) {
            DWORD chars = sizeof name;
            if (RegEnumKeyExA(cls, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY sub = nullptr;
            if (fullPath) {
                std::snprintf(path, sizeof path, "%s\\%s", kClassKey, name);
                RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &sub);
            } else {
                RegOpenKeyExA(cls, name, 0, KEY_READ, &sub);
            }
            DWORD size = sizeof value;
            RegQueryValueExA(sub, "MatchingDeviceId", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
            if (i == c.subkeys - 1) {
                size = sizeof value;
                RegQueryValueExA(sub, "NetCfgInstanceId", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
            }
            RegCloseKey(sub);
        }
        RegCloseKey(cls);
    }
    double t1 = NowMs();
    return (t1 - t0) / c.calls;
}

double LookupFloorSample(void* p) { return LookupFloor(*static_cast<LookupContext*>(p), false); }
double LookupFullPathSample(void* p) { return LookupFloor(*static_cast<LookupContext*>(p), true); }

void DeleteClassKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kClassKey); }

// Growth is shown by the marginal cost: what each lookup costs per subkey added since the
// previous N. A linear lookup (a fixed part for the class key plus the same amount per subkey)
// gives the same marginal cost at every step, whatever the fixed part.
void BenchLookup(const Options& o) {
    std::printf("\n2. FindAdapterInstanceId, the match last among N adapter subkeys (%d samples per side, medians;\n"
                "   each sample repeats the lookup to last about %.0f ms; times are per lookup; \"per added subkey\"\n"
                "   is the growth in time since the previous N divided by the subkeys added)\n",
                o.lookupSamples, o.lookupSampleMs);
    std::printf("  %7s %11s %11s %7s %11s %11s %11s %10s\n", "N", "lookup ms", "floor ms", "ratio", "lookup us",
                "floor us", "attrib. ms", "attr/floor");
    std::printf("  %7s %11s %11s %7s %11s %11s\n", "", "", "", "", "per added", "per added");
    DeleteClassKey();
    int made = 0;
    int lastMatch = -1;
    int previousN = 0;
    double previousOurs = 0, previousFloor = 0;
    std::vector<double> marginalOurs, marginalFloor;
    double worst = 0;
    for (int n : o.sizes) {
        if (n < 1) continue;
        for (; made < n; ++made) SetAdapter(made, false);
        if (lastMatch >= 0) SetAdapter(lastMatch, false);
        SetAdapter(n - 1, true);
        lastMatch = n - 1;

        LookupContext c{n, 1};
        double once = LookupFloor(c, false);  // also warms the keys up
        c.calls = std::max(1, static_cast<int>(o.lookupSampleMs / std::max(once, 0.001)));
        std::vector<Side> sides{{"lookup", &LookupSample, {}},
                                {"floor", &LookupFloorSample, {}},
                                {"attribution: floor opening by full path from HKLM", &LookupFullPathSample, {}}};
        Alternate(sides, o.lookupSamples, &c);
        double ours = Median(sides[0].ms), floor = Median(sides[1].ms), full = Median(sides[2].ms);
        double ratio = PairedRatio(sides[0], sides[1]);
        worst = std::max(worst, ratio);
        std::printf("  %7d %11.4f %11.4f %7.3f", n, ours, floor, ratio);
        if (previousN > 0 && n > previousN) {
            double addedOurs = (ours - previousOurs) * 1000 / (n - previousN);
            double addedFloor = (floor - previousFloor) * 1000 / (n - previousN);
            marginalOurs.push_back(addedOurs);
            marginalFloor.push_back(addedFloor);
            std::printf(" %11.2f %11.2f", addedOurs, addedFloor);
        } else {
            std::printf(" %11s %11s", "-", "-");
        }
        std::printf(" %11.4f %10.3f\n", full, PairedRatio(sides[2], sides[1]));
        previousN = n;
        previousOurs = ours;
        previousFloor = floor;
        std::fflush(stdout);
    }
    std::printf("  %-62s %10.3f   target <= 1.2 at every N: %s\n", "worst ratio lookup / floor over all N", worst,
                worst <= 1.2 ? "met" : "MISSED");
    if (marginalOurs.size() >= 2)
        std::printf("  per added subkey, last step against first (1.0 = linear): lookup %.2f, floor %.2f\n",
                    marginalOurs.back() / marginalOurs.front(), marginalFloor.back() / marginalFloor.front());
    DeleteClassKey();
    std::fflush(stdout);
}

// ---- 3. Whole backup runs --------------------------------------------------------------------------

struct RunContext {
    int profiles;
    std::string iface;
    std::string tool, idle, floor, floorCc;  // command lines
};

double RunProcess(const std::string& commandLine) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    double t0 = NowMs();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        Fail(("cannot start " + commandLine).c_str());
        return 0;
    }
    DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    double t1 = NowMs();
    if (waited != WAIT_OBJECT_0) {
        Fail(("did not end within a minute: " + commandLine).c_str());
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return t1 - t0;
}

void PrepareRun(const RunContext& c) {
    ClearProfiles(kServiceKey);
    FillProfiles(c.iface, c.profiles);
}

double ToolRunSample(void* p) {
    RunContext& c = *static_cast<RunContext*>(p);
    PrepareRun(c);
    double ms = RunProcess(c.tool);
    WaitForChildren();
    int moved = CountProfiles(kServiceKey);
    if (moved != c.profiles) {
        char what[96];
        std::snprintf(what, sizeof what, "the backup run moved %d of %d profiles", moved, c.profiles);
        Fail(what);
    }
    return ms;
}

double IdleRunSample(void* p) {
    RunContext& c = *static_cast<RunContext*>(p);
    PrepareRun(c);
    double ms = RunProcess(c.idle);
    WaitForChildren();
    return ms;
}

double FloorRunSample(void* p) {
    RunContext& c = *static_cast<RunContext*>(p);
    PrepareRun(c);
    double ms = RunProcess(c.floor);
    WaitForChildren();
    return ms;
}

double FloorCcRunSample(void* p) {
    RunContext& c = *static_cast<RunContext*>(p);
    PrepareRun(c);
    double ms = RunProcess(c.floorCc);
    WaitForChildren();
    return ms;
}

bool CopyBeside(const std::string& name) {
    std::string from = g_benchDir + "..\\" + name, to = g_benchDir + name;
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
    Fail(("cannot copy " + from).c_str());
    return false;
}

void BenchRuns(const Options& o) {
    // The tool must believe it runs on Windows XP; the floors are told the same, though they
    // do not ask, so that the version setting costs both sides alike.
    for (const char* path : kAppDefaultsKeys) {
        HKEY defaults = CreateKey(HKEY_CURRENT_USER, path);
        if (!defaults) continue;
        SetText(defaults, "Version", "winxp");
        RegCloseKey(defaults);
    }
    DeleteClassKey();
    SetAdapter(0, true);
    RunContext c;
    c.profiles = o.runProfiles;
    c.iface = std::string(kInterfacesKey) + "\\" + kGuid;
    c.tool = "\"" + g_benchDir + "corvane.exe\" /b " + kPrefix;
    c.idle = "\"" + g_benchDir + "corvane.exe\" /x " + kPrefix;
    c.floor = "\"" + g_benchDir + "corvane_floor.exe\" /b " + kPrefix;
    c.floorCc = "\"" + g_benchDir + "corvane_floor_cc.exe\" /b " + kPrefix;

    // One untimed round first: the first start of each program loads what later ones find ready.
    ToolRunSample(&c);
    FloorRunSample(&c);
    FloorCcRunSample(&c);
    IdleRunSample(&c);

    // The floor makes the platform calls the design requires of every run, the common-controls
    // initialisation included; the bare floor without it shows what loading comctl32 costs.
    std::vector<Side> sides{{"corvane.exe /b (Windows XP, profiles moved)", &ToolRunSample, {}},
                            {"attribution: bare floor (dialog 102, devcon rescan, end)", &FloorRunSample, {}},
                            {"floor: corvane_floor_cc.exe (common controls, dialog 102, devcon rescan, end)",
                             &FloorCcRunSample, {}},
                            {"attribution: corvane.exe /x (a mode it ignores: no lookup, no move)", &IdleRunSample, {}}};
    Alternate(sides, o.runPairs, &c);
    std::printf("\n3. Whole Windows XP backup run, %d profiles, as whole processes (%d rounds, medians)\n",
                o.runProfiles, o.runPairs);
    for (const Side& s : sides) PrintSide(s);
    PrintRatio("ratio corvane.exe / floor", sides[0], sides[2], 1.1);
    PrintRatio("ratio floor / bare floor (what comctl32 costs)", sides[2], sides[1], 0);
    PrintRatio("ratio corvane.exe / bare floor", sides[0], sides[1], 0);
    PrintRatio("ratio corvane.exe /x / bare floor", sides[3], sides[1], 0);
    PrintRatio("ratio corvane.exe /b / corvane.exe /x", sides[0], sides[3], 0);
    ClearProfiles(kServiceKey);
    ClearProfiles(c.iface);
    DeleteClassKey();
    for (const char* path : kAppDefaultsKeys) RegDeleteTreeA(HKEY_CURRENT_USER, path);
    std::fflush(stdout);
}

// ---- 4. The restore's add loop ---------------------------------------------------------------------

struct AddContext {
    int files;
    std::string folder;                       // with its trailing backslash
    std::vector<std::string> commandLines;    // the floor's, the same the tool builds
};

double AddLoopSample(void*) {
    // No pause between adds: the benchmark wants what the loop costs besides netsh's time.
    double t0 = NowMs();
    const WlanAdapter adapter = {kBenchPrefix, "{11111111-2222-3333-4444-555555555555}", kConnectionW};
    bool started = TransferWlanProfiles(WlanDirection::Add, adapter, false, 0) == RunOutcome::Done;
    double t1 = NowMs();
    WaitForChildren();
    if (!started) Fail("the add loop started no netsh");
    return t1 - t0;
}

double AddFloorSample(void* p) {
    AddContext& c = *static_cast<AddContext*>(p);
    double t0 = NowMs();
    for (const std::string& command : c.commandLines) {
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        STARTUPINFOA startup = HiddenStartup();
        PROCESS_INFORMATION process;
        std::memset(&process, 0, sizeof process);
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                           &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    double t1 = NowMs();
    WaitForChildren();
    return t1 - t0;
}

void BenchAddLoop(const Options& o) {
    AddContext c;
    c.files = o.addFiles;
    c.folder = g_benchDir + "ProfileBackup\\";
    CreateDirectoryA(c.folder.c_str(), nullptr);
    for (int i = 0; i < c.files; ++i) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s-Office network %03d.xml", kConnection, i);
        std::string path = c.folder + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Fail("cannot create a profile file");
            continue;
        }
        CloseHandle(file);
        c.commandLines.push_back("netsh wlan add profile filename=\"" + path + "\" interface=\"" + kConnection + "\"");
    }
    // The record a backup leaves: a restore adds only the files it names, and checks each one's
    // SHA-256 (that of no bytes, here) first, which is part of what the loop costs.
    std::string record = std::string("profile-set 1\r\nadapter ") + kBenchPrefix + "\r\nconnection " + kConnection + "\r\n";
    for (int i = 0; i < c.files; ++i) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s-Office network %03d.xml", kConnection, i);
        record += std::string("F\te3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\t") + name + "\r\n";
    }
    record += "end\r\n";
    HANDLE recordFile = CreateFileA((c.folder + kBenchRecord).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (recordFile == INVALID_HANDLE_VALUE ||
        !WriteFile(recordFile, record.data(), static_cast<DWORD>(record.size()), &written, nullptr))
        Fail("cannot write the record of the saved files");
    if (recordFile != INVALID_HANDLE_VALUE) CloseHandle(recordFile);
    AddLoopSample(&c);  // untimed warm-up round
    AddFloorSample(&c);
    std::vector<Side> sides{{"add loop: TransferWlanProfiles, adding with no pause", &AddLoopSample, {}},
                            {"floor: CreateProcessA loop over the same command lines", &AddFloorSample, {}}};
    Alternate(sides, o.addPairs, &c);
    std::printf("\n4. Restore add loop, %d profile files, netsh test double (%d rounds, medians)\n", o.addFiles,
                o.addPairs);
    for (const Side& s : sides) PrintSide(s);
    PrintRatio("ratio add loop / floor", sides[0], sides[1], 1.1);
    for (int i = 0; i < c.files; ++i) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s%s-Office network %03d.xml", c.folder.c_str(), kConnection, i);
        DeleteFileA(name);
    }
    DeleteFileA((c.folder + kBenchRecord).c_str());
    RemoveDirectoryA(c.folder.c_str());
    std::fflush(stdout);
}

// ---- Command line ----------------------------------------------------------------------------------

bool ParseSizes(const char* text, std::vector<int>& sizes) {
    sizes.clear();
    for (const char* p = text; *p;) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p || v < 1 || v > 10000) return false;
        sizes.push_back(static_cast<int>(v));
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return false;
    }
    return !sizes.empty();
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--smoke") {
            // Tiny sizes and one round: it shows the benchmark still builds and runs, nothing more.
            o.values = 12;
            o.sizes = {3, 12};
            o.moverPairs = o.lookupSamples = o.runPairs = o.addPairs = 1;
            o.lookupSampleMs = 1;
            o.runProfiles = 3;
            o.addFiles = 2;
        } else if (a == "--only" && next) {
            std::string s = argv[++i];
            o.mover = s.find("mover") != std::string::npos;
            o.lookup = s.find("lookup") != std::string::npos;
            o.run = s.find("run") != std::string::npos;
            o.add = s.find("add") != std::string::npos;
        } else if (a == "--values" && next) {
            o.values = std::atoi(argv[++i]);
        } else if (a == "--sizes" && next) {
            if (!ParseSizes(argv[++i], o.sizes)) return false;
        } else if (a == "--rounds" && next) {
            int r = std::atoi(argv[++i]);
            o.moverPairs = o.lookupSamples = o.runPairs = o.addPairs = std::max(1, r);
        } else {
            return false;
        }
    }
    return o.values > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: corvane_bench [--smoke] [--only mover,lookup,run,add] [--values N] [--sizes N,N,...] "
                     "[--rounds N]\n");
        return 2;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
    g_benchDir = BenchDir();

    g_job = CreateJobObjectA(nullptr, nullptr);
    if (g_job != nullptr && !AssignProcessToJobObject(g_job, GetCurrentProcess())) {
        CloseHandle(g_job);
        g_job = nullptr;
    }
    // The doubles record nothing and wait for nothing here.
    SetEnvironmentVariableA("CORVANE_DOUBLE_LOG", nullptr);
    SetEnvironmentVariableA("CORVANE_DOUBLE_DELAY_MS", nullptr);
    SetEnvironmentVariableA("CORVANE_DEVCON_DELAY_MS", nullptr);
    SetEnvironmentVariableA("CORVANE_NETSH_DELAY_MS", nullptr);
    bool copied = CopyBeside("corvane.exe") && CopyBeside("devcon.exe") && CopyBeside("netsh.exe");

    std::printf("corvane_bench: job accounting %s\n", g_job ? "on" : "off (fixed settle pauses)");
    std::fflush(stdout);
    if (o.mover) BenchMover(o);
    if (o.lookup) BenchLookup(o);
    if (o.run && copied) BenchRuns(o);
    if (o.add && copied) BenchAddLoop(o);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kInterfacesKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kServiceKey);
    if (g_stuckWaits) std::printf("\n%d wait(s) for child processes gave up after 20 s\n", g_stuckWaits);
    if (g_failures) std::printf("\n%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
