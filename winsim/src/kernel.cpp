// winsim kernel32: its state and handles, the last error, the virtual clock's Sleep and the local
// time. Files, directory search, processes, the executable's path and environment, the version
// record with kernel32's optional exports and WOW64 redirection, and the code pages each have a
// kernel_*.cpp of their own.
#include <cstdio>

#include "kernel_state.h"

namespace winsim {

using kernel::Kernel;

namespace {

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

}  // namespace

namespace kernel {

Kernel& k() {
    KernelSlot& s = slot();
    s.fresh = false;
    return s.state;
}

HANDLE NewHandle(Kind kind, const std::string& what, std::shared_ptr<Search> s) {
    uintptr_t h = k().nextHandle;
    k().nextHandle += 4;
    k().handles[h] = HandleObj{kind, what, std::move(s)};
    return reinterpret_cast<HANDLE>(h);
}

// Closes a handle of the right sort. An injected failure still releases it: Windows fails a
// close only for a handle that is not open, and a sweep must not count the fault as a leak.
BOOL Release(HANDLE h, bool search, DWORD injected) {
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == k().handles.end() || (it->second.kind == Kind::Search) != search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A mutex still owned when its last handle closes is abandoned: free for the next waiter.
    if (it->second.kind == Kind::Mutex) k().mutexes[MutexKey(it->second.what, k().sessionId)].ours = false;
    k().handles.erase(it);
    if (injected) {
        SetLastError(injected);
        return FALSE;
    }
    return TRUE;
}

}  // namespace kernel

using namespace kernel;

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
void SetLocalTimeAtStart(const SYSTEMTIME& at) { k().localTimeAtStart = at; }

}  // namespace winsim

using namespace winsim;

DWORD WINAPI GetLastError() { return detail::g_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { detail::g_lastError = dwErrCode; }

void WINAPI Sleep(DWORD dwMilliseconds) {
    Record("sleep", detail::Recording() ? std::to_string(dwMilliseconds) : std::string());
    detail::AdvanceTo(Now() + dwMilliseconds);
}

DWORD WINAPI GetTickCount() { return Now(); }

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

BOOL WINAPI CloseHandle(HANDLE hObject) {
    DWORD injected = detail::Enter("CloseHandle");
    if (hObject == GetCurrentProcess()) return TRUE;
    return Release(hObject, false, injected);
}

HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
