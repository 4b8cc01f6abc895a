// Windows Vista and 7: profiles exported by netsh into "ProfileBackup" beside the tool, and
// added back from there.
#pragma once
#include "platform/win32.h"

class CCorvaneDlg;

typedef BOOL(WINAPI* PFN_WOW64_DISABLE)(PVOID* oldValue);
typedef BOOL(WINAPI* PFN_WOW64_REVERT)(PVOID oldValue);
extern PFN_WOW64_DISABLE g_pfnWow64Disable;
extern PFN_WOW64_REVERT g_pfnWow64Revert;

// mode "/b" exports, "/r" adds back every "*.xml" entry of the folder (the last found first, 3 s
// after each); any other mode does nothing and gives true. Reads only dlg->m_nOsCode, and under
// its WOW64 codes turns the thread's file-system redirection off around the work. False when a
// backup or restore started no netsh command: no profile file, the executable's path unreadable,
// or every command refused (a refusal is traced as "[Refused]...").
bool TransferWlanProfiles(const char* connectionName, const char* mode, CCorvaneDlg* dlg);
