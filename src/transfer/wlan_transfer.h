// Windows Vista and 7: profiles exported by netsh into "ProfileBackup" beside the tool, and
// added back from there.
#pragma once
#include "outcome/run_outcome.h"
#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/wlan_adapter.h"

enum class WlanDirection { Export, Add };

// What a transfer learnt that the steps after it need.
struct WlanTransferNotes {
    // An export took the place of the earlier files (one that held nothing leaves them).
    bool savedSetReplaced;
    // An add: the connection the saved set was exported from, as the adapter's record names it
    // (empty when no whole record named one). A reinstall often renames the connection, and what
    // else the backup kept of it, its order, is filed under the old name.
    wchar_t savedConnection[TEXT_CHARS];
};

// Export: one "netsh wlan export profile" of the connection's profiles into a staging folder; the
// files are checked against the WLAN service's list, hashed, and only then take the place of the
// adapter's earlier files, with a record of what was saved ("<prefix>.saved"). An export that holds
// no profile displaces nothing. Add: every "*.xml" file of the folder that the adapter's record
// names with the same SHA-256 is handed to "netsh wlan add profile", the last found first, with a
// pause of `addPauseMs` after each command started; every other file is named and left alone.
// With `redirectionOff` the thread's file-system redirection is off around the work, so that the
// 64-bit netsh runs. A command the tool will not start is traced as "[Refused]...".
// The outcome: done when every command started (an export also ended in time), no profiles when a
// restore found no profile file or an export held none, and partly done when anything was refused,
// not started, cut short, not saved or not checked out.
RunOutcome TransferWlanProfiles(WlanDirection direction, const WlanAdapter& adapter, bool redirectionOff,
                                DWORD addPauseMs, WlanTransferNotes* notes = nullptr);
// "<the tool's folder>\ProfileBackup", where every netsh backup and restore works; false when the
// tool's path cannot be read whole or the folder's path would not fit.
bool ReadProfileFolder(wchar_t (&folder)[TEXT_CHARS]);
