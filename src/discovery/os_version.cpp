// Which Windows is running, reduced to the one code that picks how profiles are moved.
#include "discovery/os_version.h"

#include <cstring>

#include "platform/handles.h"

// The CE platform ID is documented but the MinGW headers do not name it.
#ifndef VER_PLATFORM_WIN32_CE
#define VER_PLATFORM_WIN32_CE 3
#endif

namespace {

typedef BOOL(WINAPI* IsWow64ProcessFn)(HANDLE, PBOOL);

// Only 6.0 and 6.1 ask, and 16 when the installer asked for the netsh road there: the 32-bit
// tool on a 64-bit edition must switch off file-system redirection before it starts netsh. A
// missing IsWow64Process, or one that leaves the flag false, means a native process.
bool RunsUnderWow64() {
    BOOL flag = FALSE;
    return IsWow64(GetCurrentProcess(), &flag) && flag;
}

OsCode ClassifyWindows9x(const OSVERSIONINFOEXA& info) {
    if (info.dwMajorVersion != 4) return OS_UNKNOWN;
    switch (info.dwMinorVersion) {
    case 0:
        return OS_WIN95;
    case 10:
        // Second Edition reports " A" as its service-pack text; only that capital A tells it apart.
        return info.szCSDVersion[1] == 'A' ? OS_WIN98SE : OS_WIN98;
    case 90:
        return OS_WINME;
    default:
        return OS_UNKNOWN;
    }
}

OsCode ClassifyWindowsNt(const OSVERSIONINFOEXA& info) {
    DWORD major = info.dwMajorVersion;
    DWORD minor = info.dwMinorVersion;
    if (major <= 4) return OS_WINNT4;
    if (major == 5) {
        if (minor == 0) return OS_WIN2000;
        if (minor == 1) return OS_WINXP;
        if (minor >= 3) return OS_NEWER;
        // 5.2 is both XP x64 and Server 2003; only the product type tells them apart, and the
        // short record (product type 0) leaves it unknown.
        switch (info.wProductType) {
        case VER_NT_WORKSTATION:
            return OS_WINXP64;
        case VER_NT_DOMAIN_CONTROLLER:
        case VER_NT_SERVER:
            return OS_WIN2003;
        default:
            return OS_UNKNOWN;
        }
    }
    if (major == 6) {
        if (minor == 0) return RunsUnderWow64() ? OS_VISTA_WOW64 : OS_VISTA;
        if (minor == 1) return RunsUnderWow64() ? OS_WIN7_WOW64 : OS_WIN7;
        return OS_NEWER;
    }
    return OS_NEWER;
}

}  // namespace

BOOL IsWow64(HANDLE process, BOOL* isWow64) {
    // Looked up on every call and never imported: Windows XP before SP2 has no IsWow64Process,
    // and an import of it would stop the tool from loading there at all.
    IsWow64ProcessFn isWow64Process = LOOK_UP_FUNCTION(IsWow64ProcessFn, "kernel32", IsWow64Process, nullptr);
    if (isWow64Process == nullptr) return FALSE;
    isWow64Process(process, isWow64);
    return TRUE;
}

OsCode CodeForProfileTransfer(OsCode code, bool newerRequested) {
    // netsh's "wlan export profile" and "wlan add profile" are the same from 6.0 to Windows 11,
    // but 16 also stands for every version nobody has seen yet, so it saves through netsh only
    // when the installer says so; without the option such a run stays what it always was.
    if (code != OS_NEWER || !newerRequested) return code;
    return RunsUnderWow64() ? OS_WIN7_WOW64 : OS_WIN7;
}

OsCode GetOsVersionCode() {
    OSVERSIONINFOEXA info;
    memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        // Before NT 4 SP6 only the short record is accepted. Clear it again so that a refused
        // first call cannot leave a product type behind for 5.2 to read.
        memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return OS_UNKNOWN;
    }

    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        return ClassifyWindows9x(info);
    case VER_PLATFORM_WIN32_NT:
        return ClassifyWindowsNt(info);
    case VER_PLATFORM_WIN32_CE:
        return OS_WINCE;
    default:
        return OS_UNKNOWN;
    }
}
