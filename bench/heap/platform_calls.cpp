// The wrapped seam of the heap benchmark. The link (-Wl,--wrap, names from platform_calls.def)
// sends every call that the tool's own objects make into winsim through one of these functions,
// which raises the platform depth for the time of the call. The tool's library is linked as it
// is built for the tests; nothing in it is recompiled or changed for counting.
//
// Where winsim calls back into the tool (the dialog procedure, and the optional kernel32
// functions handed out by GetProcAddress, which the tool then calls directly), the callback is
// replaced by a trampoline that sets the depth right on the way in and back on the way out.
#include <cstring>
#include <type_traits>

#include "alloc_count.h"
#include "platform_calls.h"
#include "winsim/winapi.h"

namespace {

struct InPlatform {
    InPlatform() { ++heapcount::PlatformDepth(); }
    ~InPlatform() { --heapcount::PlatformDepth(); }
    InPlatform(const InPlatform&) = delete;
    InPlatform& operator=(const InPlatform&) = delete;
};

// Back in the tool's code, whatever depth winsim's call had reached.
struct InTool {
    int saved;
    InTool() : saved(heapcount::PlatformDepth()) { heapcount::PlatformDepth() = 0; }
    ~InTool() { heapcount::PlatformDepth() = saved; }
    InTool(const InTool&) = delete;
    InTool& operator=(const InTool&) = delete;
};

int g_unguarded = 0;

}  // namespace

int UnguardedCallbacks() { return g_unguarded; }

// Real_X and Wrap_X are the link's __real_X and __wrap_X: winsim's own X, and what the tool's
// calls of X reach instead.
#define CALL(type, name, params, args)                      \
    decltype(::name) Real_##name __asm__("__real_" #name);  \
    decltype(::name) Wrap_##name __asm__("__wrap_" #name);  \
    type Wrap_##name params {                               \
        InPlatform scope;                                   \
        return Real_##name args;                            \
    }
#define HAND(type, name)                                    \
    decltype(::name) Real_##name __asm__("__real_" #name);  \
    decltype(::name) Wrap_##name __asm__("__wrap_" #name);
#include "platform_calls.def"
#undef CALL
#undef HAND

// A timer procedure would be the tool's code called from inside winsim; the tool passes none,
// and if it ever did, the count could no longer tell the sides apart, so that is reported.
UINT_PTR Wrap_SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (proc != nullptr) ++g_unguarded;
    InPlatform scope;
    return Real_SetTimer(window, id, elapse, proc);
}

namespace {
DLGPROC g_toolDialogProc = nullptr;

INT_PTR CALLBACK ToolDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    InTool scope;
    return g_toolDialogProc(window, message, wParam, lParam);
}
}  // namespace

INT_PTR Wrap_DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    DLGPROC outer = g_toolDialogProc;
    g_toolDialogProc = proc;
    INT_PTR result;
    {
        InPlatform scope;
        result = Real_DialogBoxParamA(instance, name, parent, proc != nullptr ? &ToolDialogProc : nullptr, param);
    }
    g_toolDialogProc = outer;
    return result;
}

// The three optional kernel32 functions, as winsim hands them out, called back under the depth.
namespace {
typedef BOOL(WINAPI* IsWow64Fn)(HANDLE, PBOOL);
typedef BOOL(WINAPI* DisableFn)(PVOID*);
typedef BOOL(WINAPI* RevertFn)(PVOID);
IsWow64Fn g_isWow64 = nullptr;
DisableFn g_disable = nullptr;
RevertFn g_revert = nullptr;

BOOL WINAPI GuardedIsWow64(HANDLE process, PBOOL flag) {
    InPlatform scope;
    return g_isWow64(process, flag);
}
BOOL WINAPI GuardedDisable(PVOID* saved) {
    InPlatform scope;
    return g_disable(saved);
}
BOOL WINAPI GuardedRevert(PVOID saved) {
    InPlatform scope;
    return g_revert(saved);
}

// wlanapi.dll's functions, as winsim hands them out from the library the tool loaded.
typedef DWORD(WINAPI* WlanOpenFn)(DWORD, PVOID, PDWORD, PHANDLE);
typedef DWORD(WINAPI* WlanCloseFn)(HANDLE, PVOID);
typedef DWORD(WINAPI* WlanListFn)(HANDLE, const GUID*, PVOID, PWLAN_PROFILE_INFO_LIST*);
typedef DWORD(WINAPI* WlanPositionFn)(HANDLE, const GUID*, LPCWSTR, DWORD, PVOID);
typedef VOID(WINAPI* WlanFreeFn)(PVOID);
WlanOpenFn g_wlanOpen = nullptr;
WlanCloseFn g_wlanClose = nullptr;
WlanListFn g_wlanList = nullptr;
WlanPositionFn g_wlanPosition = nullptr;
WlanFreeFn g_wlanFree = nullptr;

DWORD WINAPI GuardedWlanOpen(DWORD a, PVOID b, PDWORD c, PHANDLE d) {
    InPlatform scope;
    return g_wlanOpen(a, b, c, d);
}
DWORD WINAPI GuardedWlanClose(HANDLE a, PVOID b) {
    InPlatform scope;
    return g_wlanClose(a, b);
}
DWORD WINAPI GuardedWlanList(HANDLE a, const GUID* b, PVOID c, PWLAN_PROFILE_INFO_LIST* d) {
    InPlatform scope;
    return g_wlanList(a, b, c, d);
}
DWORD WINAPI GuardedWlanPosition(HANDLE a, const GUID* b, LPCWSTR c, DWORD d, PVOID e) {
    InPlatform scope;
    return g_wlanPosition(a, b, c, d, e);
}
VOID WINAPI GuardedWlanFree(PVOID a) {
    InPlatform scope;
    g_wlanFree(a);
}

template <typename Fn>
Fn As(FARPROC proc) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}
template <typename Fn>
FARPROC AsFarProc(Fn fn) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
}
}  // namespace

FARPROC Wrap_GetProcAddress(HMODULE module, LPCSTR name) {
    FARPROC found;
    {
        InPlatform scope;
        found = Real_GetProcAddress(module, name);
    }
    if (found == nullptr || name == nullptr || IS_INTRESOURCE(name)) return found;
    if (std::strcmp(name, "IsWow64Process") == 0) {
        g_isWow64 = As<IsWow64Fn>(found);
        return AsFarProc(&GuardedIsWow64);
    }
    if (std::strcmp(name, "Wow64DisableWow64FsRedirection") == 0) {
        g_disable = As<DisableFn>(found);
        return AsFarProc(&GuardedDisable);
    }
    if (std::strcmp(name, "Wow64RevertWow64FsRedirection") == 0) {
        g_revert = As<RevertFn>(found);
        return AsFarProc(&GuardedRevert);
    }
    struct Guard {
        const char* name;
        void (*keep)(FARPROC);
        FARPROC guarded;
    };
    const Guard guards[] = {
        {"WlanOpenHandle", [](FARPROC f) { g_wlanOpen = As<WlanOpenFn>(f); }, AsFarProc(&GuardedWlanOpen)},
        {"WlanCloseHandle", [](FARPROC f) { g_wlanClose = As<WlanCloseFn>(f); }, AsFarProc(&GuardedWlanClose)},
        {"WlanGetProfileList", [](FARPROC f) { g_wlanList = As<WlanListFn>(f); }, AsFarProc(&GuardedWlanList)},
        {"WlanSetProfilePosition", [](FARPROC f) { g_wlanPosition = As<WlanPositionFn>(f); },
         AsFarProc(&GuardedWlanPosition)},
        {"WlanFreeMemory", [](FARPROC f) { g_wlanFree = As<WlanFreeFn>(f); }, AsFarProc(&GuardedWlanFree)},
    };
    for (const Guard& g : guards)
        if (std::strcmp(name, g.name) == 0) {
            g.keep(found);
            return g.guarded;
        }
    // Any other function would be called by the tool without the depth raised.
    ++g_unguarded;
    return found;
}
