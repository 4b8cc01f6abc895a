// Which Windows is running, reduced to one small code, and what that code means for a run. The
// version policy lives here and nowhere else: the dialog and the transfer only ask these questions.
#pragma once
#include "platform/win32.h"

enum OsCode {
    OS_UNKNOWN = 0,
    OS_WIN95 = 2,
    OS_WIN98 = 3,
    OS_WIN98SE = 4,
    OS_WINME = 5,
    OS_WINNT4 = 6,
    OS_WIN2000 = 7,
    OS_WINXP = 8,
    OS_WIN2003 = 9,
    OS_WINXP64 = 10,
    OS_WINCE = 11,
    OS_VISTA = 12,
    OS_VISTA_WOW64 = 13,
    OS_WIN7 = 14,
    OS_WIN7_WOW64 = 15,
    OS_NEWER = 16
};

OsCode GetOsVersionCode();
// The code that decides how profiles are moved for the rest of the run. With "/newer" on the
// command line, 16 takes the road of 6.1: OS_WIN7_WOW64 when the tool runs under WOW64 (asked
// of IsWow64Process now, as for 6.0 and 6.1), OS_WIN7 otherwise. Every other code, and 16
// without the option, comes back as it is.
OsCode CodeForProfileTransfer(OsCode code, bool newerRequested);
// Looks IsWow64Process up in kernel32 on every call. False when it is missing (flag untouched);
// otherwise calls it and returns true, whatever it returned.
BOOL IsWow64(HANDLE process, BOOL* isWow64);

// Windows XP keeps its wireless profiles as "Static#" values of Wireless Zero Configuration.
inline bool SavesThroughWzc(OsCode code) { return code == OS_WINXP; }
// Vista and 7, 32- or 64-bit, keep them where only netsh reaches them.
inline bool SavesThroughNetsh(OsCode code) { return code >= OS_VISTA && code <= OS_WIN7_WOW64; }
// The 32-bit tool on a 64-bit Vista or 7 sees SysWOW64 in place of System32; only the 64-bit
// netsh knows the WLAN service, so redirection must be off while netsh is started.
inline bool NeedsRedirectionOff(OsCode code) { return code == OS_VISTA_WOW64 || code == OS_WIN7_WOW64; }
