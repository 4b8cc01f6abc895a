// The one place that knows which platform the tool is built for. On Windows it is the real API;
// everywhere else it is winsim, our simulated Windows, behind the same names.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After windows.h, whose types it uses; the blank line keeps a sorted include list from swapping them.
#include <commctrl.h>
// The access lists the tool gives its lock and its profile folder are written as SDDL text.
#include <sddl.h>
// The WLAN service's types and the declarations the looked-up functions are checked against;
// nothing of wlanapi.dll is linked (it is loaded from the system folder at run time).
#include <wlanapi.h>
#else
#include "winsim/winapi.h"
#endif
