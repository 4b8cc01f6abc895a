// Windows Vista and 7: profiles exported by netsh into "ProfileBackup" beside the tool, and
// added back from there.
#pragma once
#include "platform/win32.h"

class CCorvaneDlg;

typedef BOOL(WINAPI* PFN_WOW64_DISABLE)(PVOID* oldValue);
typedef BOOL(WINAPI* PFN_WOW64_REVERT)(PVOID oldValue);
extern PFN_WOW64_DISABLE g_pfnWow64Disable;
extern PFN_WOW64_REVERT g_pfnWow64Revert;

// Reads only dlg->m_nOsCode. False only for a restore that finds no profile file.
bool TransferWlanProfiles(const char* connectionName, const char* mode, CCorvaneDlg* dlg);
