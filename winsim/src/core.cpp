// winsim core: the timeline, the virtual clock, scheduled world changes and fault injection.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "internal.h"

namespace winsim {
namespace {

struct Fault {
    int function;  // index into kFunctions; -1: counts every call
    int nth;
    DWORD error;
};

struct Hook {
    int function;  // index into kFunctions
    int nth;
    std::function<void()> fn;
};

struct Action {
    DWORD at;
    long seq;
    std::function<void()> fn;
};

// ---- winsim's vocabulary ------------------------------------------------------------------------
//
// The one list of platform functions winsim counts, and the one list of event kinds it records.
// A function or an event kind added to winsim needs exactly one line here: counting a function,
// injecting a fault into it, recording an event or asking the timeline for one that is not
// listed aborts with its name, so that a misspelt name fails the test that used it instead of
// matching nothing and passing.
//
// An injected fault makes any of these calls fail as Windows would; whether a failure can be seen
// at all is for the fault sweep to measure, not for this list to declare.
const char* const kFunctions[] = {
    // advapi32
    "RegOpenKeyExA",
    "RegCreateKeyExA",
    "RegEnumKeyExA",
    "RegEnumValueA",
    "RegQueryValueExA",
    "RegSetValueExA",
    "RegDeleteValueA",
    "RegDeleteKeyA",
    "RegCloseKey",
    // kernel32
    "CreateFileA",
    "CloseHandle",
    "WriteFile",
    "MultiByteToWideChar",
    "CreateDirectoryA",
    "RemoveDirectoryA",
    "DeleteFileA",
    "GetFileAttributesA",
    "GetModuleFileNameA",
    "FindFirstFileA",
    "FindNextFileA",
    "FindClose",
    "GetVersionExA",
    "GetModuleHandleA",
    "LoadLibraryA",
    "GetProcAddress",
    "CreateProcessA",
    "IsWow64Process",
    "Wow64DisableWow64FsRedirection",
    "Wow64RevertWow64FsRedirection",
    // user32 and comctl32
    "InitCommonControlsEx",
    "DialogBoxParamA",
    "EndDialog",
    "SetTimer",
    "KillTimer",
    "ShowWindow",
    "IsIconic",
    "SendMessageA",
    "PostMessageA",
    "FindWindowA",
    "LoadIconA",
    "GetSystemMetrics",
    "GetClientRect",
    "DrawIcon",
    "BeginPaint",
    "SendMessageTimeoutA",
    "WaitForSingleObject",
    "GetExitCodeProcess",
    "CreateMutexW",
    "ReleaseMutex",
    "ConvertStringSecurityDescriptorToSecurityDescriptorW",
    "LocalFree",
    // the wide forms
    "RegQueryValueExW",
    "RegSetValueExW",
    "CreateFileW",
    "CreateDirectoryW",
    "RemoveDirectoryW",
    "DeleteFileW",
    "MoveFileW",
    "GetFileAttributesW",
    "GetModuleFileNameW",
    "GetSystemDirectoryW",
    "GetWindowsDirectoryW",
    "GetEnvironmentVariableW",
    "FindFirstFileW",
    "FindNextFileW",
    "CreateProcessW",
    "WideCharToMultiByte",
    "GetEnvironmentVariableA",
    "GetSystemDirectoryA",
    "GetWindowsDirectoryA",
    "ReadFile",
    // modules and the WLAN service (wlan.cpp)
    "LoadLibraryExW",
    "FreeLibrary",
    "WlanOpenHandle",
    "WlanCloseHandle",
    "WlanGetProfileList",
    "WlanSetProfilePosition",
    "WlanFreeMemory",
};
const int kFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);

const char* const kEventKinds[] = {
    // registry
    "reg-open",
    "reg-set",
    "reg-delete",
    "reg-delete-key",
    // kernel32
    "sleep",
    "create-file",
    "write-file",
    "find-first",
    "move-file",
    "module",
    "getproc",
    "process",
    "redirect-off",
    "redirect-on",
    // windows, dialogs, timers, painting
    "init-common-controls",
    "dialog-init",
    "dialog-end",
    "dialog-stuck",
    "end-dialog",
    "show",
    "message",
    "timer-set",
    "timer-kill",
    "copydata",
    "seticon",
    "erase-bkgnd",
    "draw-icon",
    "begin-paint",
    "end-paint",
    "send-timeout",
    "wait",
    // the WLAN service: a list read, a position set, an add seen
    "wlan",
    // recorded by tests themselves
    "run-start",
    "action",
};

[[noreturn]] void Unknown(const char* what, const std::string& name) {
    // Nothing to do if stderr fails: the abort that follows is the message that counts.
    (void)std::fprintf(stderr, "winsim: unknown %s \"%s\": add it to winsim's list in core.cpp, or fix its spelling\n",
                       what, name.c_str());
    (void)std::fflush(stderr);
    std::abort();
}

// Compared here rather than with strcmp: under the sanitizers every strcmp goes through an
// interceptor, and under libFuzzer into its comparison tables as well, for every event recorded.
bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Index of a listed function; aborts on any other name.
int FunctionIndex(const char* name) {
    for (int i = 0; i < kFunctionCount; ++i)
        if (SameText(kFunctions[i], name)) return i;
    Unknown("platform function", name);
}

// The same for the string literals winsim's own functions pass on every call: each literal is
// looked up once, then found by its address (a fuzzer makes millions of calls).
int LiteralIndex(const char* literal) {
    static std::vector<std::pair<const char*, int>> seen;
    for (const auto& s : seen)
        if (s.first == literal) return s.second;
    int i = FunctionIndex(literal);
    seen.emplace_back(literal, i);
    return i;
}

const int kKindCount = static_cast<int>(sizeof kEventKinds / sizeof kEventKinds[0]);

// Index of a listed event kind; aborts on any other name.
int CheckKind(const char* kind) {
    for (int i = 0; i < kKindCount; ++i)
        if (SameText(kEventKinds[i], kind)) return i;
    Unknown("event kind", kind);
}

struct Core {
    std::vector<Event> timeline;
    bool recording = true;
    int kindCounts[kKindCount] = {};  // kept with recording off too
    DWORD now = 0;
    std::vector<Action> actions;
    long actionSeq = 0;
    std::vector<Fault> faults;
    std::vector<Hook> hooks;
    int perFunction[kFunctionCount] = {};
    std::vector<unsigned char> callIds;  // the function of every call, in order
    bool faultFired = false;
    bool runningActions = false;
    int killedFrom = 0;  // from this call on (1-based, 0: never) every call fails: the process is dead
};

Core& core() {
    static Core c;
    return c;
}

}  // namespace

namespace detail {

DWORD g_lastError = 0;

std::string Upper(const std::string& s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// Without building upper-case copies: the registry compares names on every step of every path.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

const char* g_wideName = nullptr;

DWORD Enter(const char* function) {
    Core& c = core();
    // A wide call carried out by its ANSI twin counts, and fails, under its own name.
    if (g_wideName != nullptr) {
        function = g_wideName;
        g_wideName = nullptr;
    }
    int id = LiteralIndex(function);
    static_assert(sizeof kFunctions / sizeof kFunctions[0] < 256, "call ids are kept in one byte");
    c.callIds.push_back(static_cast<unsigned char>(id));
    int global = static_cast<int>(c.callIds.size());
    int mine = ++c.perFunction[id];
    // The world acts before the call, whatever becomes of the call itself. Taken out first: what
    // it runs comes back through here.
    for (size_t i = 0; i < c.hooks.size(); ++i) {
        if (c.hooks[i].function != id || c.hooks[i].nth != mine) continue;
        std::function<void()> fn = std::move(c.hooks[i].fn);
        c.hooks.erase(c.hooks.begin() + static_cast<long>(i));
        fn();
        break;
    }
    // A killed process does nothing more: every call it still "makes" fails, so none has an effect.
    if (c.killedFrom > 0 && global >= c.killedFrom) return ERROR_PROCESS_ABORTED;
    for (const Fault& f : c.faults) {
        bool hit = f.function < 0 ? f.nth == global : f.function == id && f.nth == mine;
        if (hit) {
            c.faultFired = true;
            return f.error;
        }
    }
    return 0;
}

bool Recording() { return core().recording; }

std::string Utf8(const wchar_t* text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = static_cast<uint32_t>(static_cast<std::make_unsigned<wchar_t>::type>(text[i]));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8(const wchar_t* text) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0) ++n;
    return text != nullptr ? Utf8(text, n) : std::string();
}

// A byte that starts no valid sequence stands for itself, so any byte string comes back whole.
std::wstring Wide(const std::string& utf8) {
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (b >= 0x80 && extra > 0 && i + extra < n + 0) {
            uint32_t c = b & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) ok = false;
                c = (c << 6) | (p[i + k] & 0x3F);
            }
            if (ok) {
                out += static_cast<wchar_t>(c);
                i += static_cast<size_t>(extra) + 1;
                continue;
            }
        }
        out += static_cast<wchar_t>(b);
        ++i;
    }
    return out;
}

bool NextActionTime(DWORD* t) {
    Core& c = core();
    if (c.actions.empty()) return false;
    DWORD best = c.actions.front().at;
    for (const Action& a : c.actions) best = std::min(best, a.at);
    *t = best;
    return true;
}

void AdvanceTo(DWORD t) {
    Core& c = core();
    // Actions may schedule further actions; run them in time order, each at its own time.
    for (;;) {
        auto due = std::min_element(c.actions.begin(), c.actions.end(), [](const Action& a, const Action& b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        if (due == c.actions.end() || due->at > t || c.runningActions) break;
        Action a = *due;
        c.actions.erase(due);
        if (a.at > c.now) c.now = a.at;
        c.runningActions = true;
        a.fn();
        c.runningActions = false;
    }
    if (t > c.now) c.now = t;
}

}  // namespace detail

void Reset() {
    Core& c = core();
    // Cleared in place rather than rebuilt: a fuzzer resets the machine for every input, and the
    // vectors keep their storage from one input to the next.
    c.timeline.clear();
    c.recording = true;
    std::fill(std::begin(c.kindCounts), std::end(c.kindCounts), 0);
    c.killedFrom = 0;
    c.now = 0;
    c.actions.clear();
    c.actionSeq = 0;
    c.faults.clear();
    c.hooks.clear();
    std::fill(std::begin(c.perFunction), std::end(c.perFunction), 0);
    c.callIds.clear();
    c.faultFired = false;
    c.runningActions = false;
    detail::g_lastError = 0;
    detail::ResetRegistry();
    detail::ResetKernel();
    detail::ResetUser();
    detail::ResetWlan();
}

const std::vector<Event>& Timeline() { return core().timeline; }

std::vector<Event> Events(std::initializer_list<const char*> kinds) {
    for (const char* k : kinds) CheckKind(k);
    if (!core().recording) {
        // An oracle reading a timeline that was never kept would see an empty run and pass.
        (void)std::fprintf(stderr, "winsim: the timeline was asked for while recording is off\n");
        std::abort();
    }
    std::vector<Event> out;
    for (const Event& e : core().timeline)
        for (const char* k : kinds)
            if (e.kind == k) {
                out.push_back(e);
                break;
            }
    return out;
}

std::string DumpTimeline() {
    std::ostringstream os;
    for (const Event& e : core().timeline) os << e.t << " ms  " << e.kind << "  " << e.detail << "\n";
    return os.str();
}

bool IsKind(const Event& e, const char* kind) {
    CheckKind(kind);
    return e.kind == kind;
}

void Record(const char* kind, const std::string& detail) {
    ++core().kindCounts[CheckKind(kind)];
    if (core().recording) core().timeline.push_back(Event{core().now, kind, detail});
}

int EventCount(const char* kind) { return core().kindCounts[CheckKind(kind)]; }

void SetTimelineRecording(bool on) { core().recording = on; }

DWORD Now() { return core().now; }

void At(DWORD at, std::function<void()> fn) {
    Core& c = core();
    c.actions.push_back(Action{at, c.actionSeq++, std::move(fn)});
}

void FailCall(const std::string& function, int nth, DWORD error) {
    core().faults.push_back(Fault{FunctionIndex(function.c_str()), nth, error});
}

void BeforeCall(const std::string& function, int nth, std::function<void()> fn) {
    core().hooks.push_back(Hook{FunctionIndex(function.c_str()), nth, std::move(fn)});
}

void FailNthCall(int nth, DWORD error) { core().faults.push_back(Fault{-1, nth, error}); }

void KillFromCall(int nth) { core().killedFrom = nth; }

void ClearFaults() {
    core().faults.clear();
    core().faultFired = false;
    core().killedFrom = 0;
}

int CallCount() { return static_cast<int>(core().callIds.size()); }

int CallCount(const std::string& function) { return core().perFunction[FunctionIndex(function.c_str())]; }

std::string NameOfCall(int nth) {
    const auto& n = core().callIds;
    return nth >= 1 && nth <= static_cast<int>(n.size()) ? kFunctions[n[nth - 1]] : std::string();
}

bool FaultFired() { return core().faultFired; }

}  // namespace winsim
