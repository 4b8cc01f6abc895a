// winsim kernel32: the version record, the modules a process has mapped or loads (wlanapi.dll,
// found only where a test put it, its functions kept by the WLAN service in wlan.cpp), kernel32's
// optional exports and WOW64 file system redirection.
#include <algorithm>
#include <cstring>

#include "kernel_state.h"

namespace winsim {

using namespace kernel;

namespace {

// Simulates the kernel32 calls the program makes on one shared state, k(), which the test setters
// in the middle fill and the exported functions read and change. A load by LoadLibraryExW yields a
// counted handle, GetProcAddress looks up WLAN functions on it, and FreeLibrary drops the count.
// On the kernel32 handle GetProcAddress instead gives the Sim functions, whose redirection switch
// decides whether a later load from the system folder succeeds. Calls ask detail::Enter for an
// injected error first and fail with it, though FreeLibrary still releases its handle.
HMODULE const kKernel32 = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7c800000));
HMODULE const kExe = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));

// The comparison is exact, case included, as export names are on Windows.
bool ExportRemoved(const std::string& name) {
    const auto& r = k().removedExports;
    return std::find(r.begin(), r.end(), name) != r.end();
}

// A failing call leaves the flag as the caller had it and says why in the last error.
BOOL WINAPI SimIsWow64Process(HANDLE, PBOOL flag) {
    if (DWORD e = detail::Enter("IsWow64Process")) {
        SetLastError(e);
        return FALSE;
    }
    *flag = k().wow64 ? TRUE : FALSE;
    return TRUE;
}

// A failing call changes nothing: redirection stays on and the saved value is not written.
BOOL WINAPI SimWow64Disable(PVOID* oldValue) {
    if (DWORD e = detail::Enter("Wow64DisableWow64FsRedirection")) {
        SetLastError(e);
        return FALSE;
    }
    *oldValue = reinterpret_cast<PVOID>(static_cast<uintptr_t>(k().redirectionOff ? 0x2 : 0x1));
    // Must follow the write above, which saves the earlier state: 0x1 if redirection was on, 0x2
    // if it was already off. With two nested disables, the inner revert passes 0x2 and leaves it
    // off; the outer passes 0x1 and turns it on.
    k().redirectionOff = true;
    Record("redirect-off", "");
    return TRUE;
}

// A failing call leaves redirection off, as it was.
BOOL WINAPI SimWow64Revert(PVOID oldValue) {
    if (DWORD e = detail::Enter("Wow64RevertWow64FsRedirection")) {
        SetLastError(e);
        return FALSE;
    }
    uintptr_t v = reinterpret_cast<uintptr_t>(oldValue);
    if (v != 0x1 && v != 0x2) {
        Record("redirect-on", "invalid saved value");
        return FALSE;
    }
    k().redirectionOff = (v == 0x2);
    Record("redirect-on", "");
    return TRUE;
}

// Going through void* lets one helper take a function of any signature; the caller must cast the
// result back to the exact type before calling it.
template <typename F>
FARPROC AsFarProc(F f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

std::string Slashed(const std::string& path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

// Where a load asked for by name alone would look: the program's folder first, as Windows does,
// then the system and Windows folders.
std::string SearchBareName(const std::string& name) {
    std::string program = k().moduleFileName;
    std::vector<std::string> folders{program.substr(0, program.find_last_of('\\')), kSystemFolder, kWindowsFolder};
    // The first registered path wins. Whether its file still exists is checked only by
    // LoadLibraryExW, so a vanished file fails the load rather than moving the search to the next
    // folder.
    for (const std::string& folder : folders) {
        std::string candidate = folder;
        candidate += "\\";
        candidate += name;
        candidate = detail::Upper(candidate);
        if (std::find(k().dllPaths.begin(), k().dllPaths.end(), candidate) != k().dllPaths.end()) return candidate;
    }
    return std::string();
}

// FreeLibrary erases an entry when its count reaches zero, so a fully released handle no longer
// passes.
bool IsLoadedLibrary(HMODULE module) { return k().modules.count(reinterpret_cast<uintptr_t>(module)) != 0; }

}  // namespace

void SetVersion(const Version& v) { k().version = v; }
void SetWow64(bool underWow64) { k().wow64 = underWow64; }
bool detail::UnderWow64() { return k().wow64; }
std::string detail::ProgramPath() { return k().moduleFileName; }
void RemoveExport(const std::string& name) { k().removedExports.push_back(name); }
void SetKernel32Loadable(bool loadable) { k().kernel32Loadable = loadable; }
bool RedirectionOff() { return k().redirectionOff; }
void PutWlanApi(const std::string& path) {
    AddFile(path);
    // Stored in the form lookups compare, with backslashes and upper-cased. A load needs both this
    // entry and the file added above.
    k().dllPaths.push_back(detail::Upper(Slashed(path)));
}
const std::vector<std::string>& ModuleLoads() { return k().loadsAsked; }
// Counts outstanding loads, not distinct modules: one library loaded twice and freed once gives 1.
int LoadedModuleCount() {
    int n = 0;
    for (const auto& m : k().modules) n += m.second.loads;
    return n;
}

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (DWORD e = detail::Enter("GetVersionExA")) {
        SetLastError(e);
        return FALSE;
    }
    const Version& v = k().version;
    DWORD size = info->dwOSVersionInfoSize;
    bool ex = size == sizeof(OSVERSIONINFOEXA);
    // The caller's size field selects the structure. A refusal leaves the buffer untouched, so a
    // caller refused the extended form can retry with the plain one.
    if (v.failsAlways || (size != sizeof(OSVERSIONINFOA) && !ex) || (ex && !v.acceptsEx)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = v.platformId;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    // Copying one byte less than the field keeps the last zero from the memset, so an overlong
    // text is cut but still terminated.
    std::strncpy(info->szCSDVersion, v.csd.c_str(), sizeof info->szCSDVersion - 1);
    if (ex) {
        // Valid only because the caller declared the larger size; for the plain structure these
        // writes would run past its end.
        auto* x = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        x->wServicePackMajor = 0;
        x->wServicePackMinor = 0;
        x->wSuiteMask = 0;
        x->wProductType = v.productType;
        x->wReserved = 0;
    }
    return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    // Recorded before the injected error is asked for, so failed attempts show in the timeline
    // too.
    Record("module", detail::Recording() ? std::string("GetModuleHandleA ") + (lpModuleName ? lpModuleName : "(null)")
                                         : std::string());
    if (DWORD e = detail::Enter("GetModuleHandleA")) {
        SetLastError(e);
        return nullptr;
    }
    if (!lpModuleName) return kExe;
    if (detail::EqualNoCase(lpModuleName, "kernel32.dll") || detail::EqualNoCase(lpModuleName, "kernel32")) {
        if (k().kernel32Loadable) return kKernel32;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    Record("module", detail::Recording() ? std::string("LoadLibraryA ") + (lpLibFileName ? lpLibFileName : "(null)")
                                         : std::string());
    if (DWORD e = detail::Enter("LoadLibraryA")) {
        SetLastError(e);
        return nullptr;
    }
    // A null name fails here, whereas GetModuleHandleA answers it with the program's own handle.
    if (lpLibFileName &&
        (detail::EqualNoCase(lpLibFileName, "kernel32.dll") || detail::EqualNoCase(lpLibFileName, "kernel32"))) {
        if (k().kernel32Loadable) return kKernel32;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    // An ordinal is a small number in place of a pointer; reading it as text would access an
    // invalid address, so it becomes an empty name.
    std::string name = lpProcName && !IS_INTRESOURCE(lpProcName) ? lpProcName : "";
    Record("getproc", detail::Recording() ? name : std::string());
    if (DWORD e = detail::Enter("GetProcAddress")) {
        SetLastError(e);
        return nullptr;
    }
    // A name the WLAN service does not supply falls through to the handle check below, which
    // reports it as not found.
    if (IsLoadedLibrary(hModule)) {
        if (FARPROC wlan = detail::WlanExport(name)) return wlan;
    }
    if (hModule != kKernel32 || ExportRemoved(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (name == "IsWow64Process") return AsFarProc(&SimIsWow64Process);
    if (name == "Wow64DisableWow64FsRedirection") return AsFarProc(&SimWow64Disable);
    if (name == "Wow64RevertWow64FsRedirection") return AsFarProc(&SimWow64Revert);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    std::string asked = lpLibFileName ? detail::Utf8(lpLibFileName) : "(null)";
    // Kept ahead of every check, so ModuleLoads also lists refused and failed requests.
    k().loadsAsked.push_back(asked);
    Record("module", detail::Recording() ? "LoadLibraryExW " + asked : std::string());
    if (DWORD e = detail::Enter("LoadLibraryExW")) {
        SetLastError(e);
        return nullptr;
    }
    if (lpLibFileName == nullptr || hFile != nullptr ||
        (dwFlags & ~static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = Slashed(asked);
    // Only a bare name is searched for; anything with a backslash is taken as the path itself.
    std::string found = path.find('\\') == std::string::npos ? SearchBareName(path) : detail::Upper(path);
    if (found.empty() || std::find(k().dllPaths.begin(), k().dllPaths.end(), found) == k().dllPaths.end() ||
        !FileExists(found)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The system folder a 32-bit program sees with redirection off is the 64-bit system's.
    std::string system = detail::Upper(std::string(kSystemFolder) + "\\");
    // The trailing backslash in the prefix keeps out a folder whose name merely begins like the
    // system folder's.
    if (k().wow64 && k().redirectionOff && found.compare(0, system.size(), system) == 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    // Loading the same path again returns the same handle with a higher count, so each load needs
    // its own FreeLibrary.
    for (auto& m : k().modules)
        if (m.second.path == found) {
            ++m.second.loads;
            return reinterpret_cast<HMODULE>(m.first);
        }
    // The number only moves forward here, so a later load does not receive a freed module's
    // handle.
    uintptr_t h = k().nextModule;
    k().nextModule += 0x10000;
    k().modules[h] = Kernel::LoadedModule{found, 1};
    return reinterpret_cast<HMODULE>(h);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    Record("module", detail::Recording() ? std::string("FreeLibrary") : std::string());
    // The injected error is held until the count has dropped, so a simulated failure does not
    // appear as a leaked load. An unknown handle is reported as such even when an error was
    // injected.
    DWORD injected = detail::Enter("FreeLibrary");
    auto it = k().modules.find(reinterpret_cast<uintptr_t>(hLibModule));
    if (it == k().modules.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.loads == 0) k().modules.erase(it);
    if (injected) {
        SetLastError(injected);
        return FALSE;
    }
    return TRUE;
}
