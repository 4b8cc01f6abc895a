// Windows Vista and 7: profiles exported by netsh into "ProfileBackup" beside the tool, and
// added back from there.
#pragma once
#include "platform/win32.h"

enum class WlanDirection { Export, Add };

// Export: one "netsh wlan export profile" of the connection's profiles into the folder. Add:
// every "*.xml" entry of the folder handed to "netsh wlan add profile", the last found first,
// with a pause of `addPauseMs` after each command started. With `redirectionOff` the thread's
// file-system redirection is off around the work, so that the 64-bit netsh runs. False when
// nothing was started: no profile file, the executable's path unreadable, or every command
// refused (a refusal is traced as "[Refused]...").
bool TransferWlanProfiles(WlanDirection direction, const wchar_t* connectionName, bool redirectionOff,
                          DWORD addPauseMs);
