// winsim core: the timeline, the virtual clock, scheduled world changes and fault injection.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "internal.h"

namespace winsim {
namespace {

struct Fault {
    std::string function;  // empty: counts every call
    int nth;
    DWORD error;
};

struct Action {
    DWORD at;
    long seq;
    std::function<void()> fn;
};

struct Core {
    std::vector<Event> timeline;
    DWORD now = 0;
    std::vector<Action> actions;
    long actionSeq = 0;
    std::vector<Fault> faults;
    std::map<std::string, int> perFunction;
    std::vector<std::string> callNames;
    bool faultFired = false;
    bool runningActions = false;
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

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

DWORD Enter(const char* function) {
    Core& c = core();
    c.callNames.push_back(function);
    int global = static_cast<int>(c.callNames.size());
    int mine = ++c.perFunction[function];
    for (const Fault& f : c.faults) {
        bool hit = f.function.empty() ? f.nth == global : f.function == function && f.nth == mine;
        if (hit) {
            c.faultFired = true;
            return f.error;
        }
    }
    return 0;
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
    c = Core();
    detail::g_lastError = 0;
    detail::ResetRegistry();
    detail::ResetKernel();
    detail::ResetUser();
}

const std::vector<Event>& Timeline() { return core().timeline; }

std::vector<Event> Events(std::initializer_list<const char*> kinds) {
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

void Record(const std::string& kind, const std::string& detail) {
    core().timeline.push_back(Event{core().now, kind, detail});
}

DWORD Now() { return core().now; }

void At(DWORD at, std::function<void()> fn) {
    Core& c = core();
    c.actions.push_back(Action{at, c.actionSeq++, std::move(fn)});
}

void FailCall(const std::string& function, int nth, DWORD error) {
    core().faults.push_back(Fault{function, nth, error});
}

void FailNthCall(int nth, DWORD error) { core().faults.push_back(Fault{std::string(), nth, error}); }

int CallCount() { return static_cast<int>(core().callNames.size()); }

int CallCount(const std::string& function) {
    auto it = core().perFunction.find(function);
    return it == core().perFunction.end() ? 0 : it->second;
}

std::string NameOfCall(int nth) {
    const auto& n = core().callNames;
    return nth >= 1 && nth <= static_cast<int>(n.size()) ? n[nth - 1] : std::string();
}

bool FaultFired() { return core().faultFired; }

}  // namespace winsim
