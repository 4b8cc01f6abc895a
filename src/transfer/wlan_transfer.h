// Windows Vista and 7: profiles exported by netsh into "ProfileBackup" beside the tool, and
// added back from there.
#pragma once
#include "platform/texts.h"
#include "platform/win32.h"
#include "report/run_status.h"

enum class WlanDirection { Export, Add };

// Export: one "netsh wlan export profile" of the connection's profiles into the folder. Add:
// every "*.xml" entry of the folder handed to "netsh wlan add profile", the last found first,
// with a pause of `addPauseMs` after each command started. With `redirectionOff` the thread's
// file-system redirection is off around the work, so that the 64-bit netsh runs. A command the
// tool will not start is traced as "[Refused]...".
// The outcome: done when every command started (an export also ended in time), no profiles when
// a restore found no profile file, and partly done when anything was refused, not started, cut
// short or not saved.
RunOutcome TransferWlanProfiles(WlanDirection direction, const wchar_t* connectionName, bool redirectionOff,
                                DWORD addPauseMs);
// "<the tool's folder>\ProfileBackup", where every netsh backup and restore works; false when the
// tool's path cannot be read whole or the folder's path would not fit.
bool ReadProfileFolder(wchar_t (&folder)[TEXT_CHARS]);
