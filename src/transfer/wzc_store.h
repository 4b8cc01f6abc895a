// The Wireless Zero Configuration profiles of Windows XP: the "Static#" values of an adapter's
// interface key, moved to the service key for a backup and back for a restore.
#pragma once
#include "platform/win32.h"
#include "report/run_status.h"

enum { WZC_PROFILE_BYTES = 890, WZC_NAME_BYTES = 15 };

// Each traces what it left undone, or that there was nothing to move, and says so in its outcome:
// done, no profiles, or partly done.
RunOutcome BackupWzcProfiles(const char* instanceId);
RunOutcome RestoreWzcProfiles(const char* instanceId);
// Moves the series found at `source` to the service key (destInstanceId null) or to the
// interface key of destInstanceId. True when the whole series moved; otherwise the move stopped
// at the value named in `stoppedAt` (WZC_NAME_BYTES, may be null), which stays at the source
// with every value after it. `moved`, when given, counts the values that left the source.
bool MoveStaticProfiles(HKEY source, const char* destInstanceId, char* stoppedAt = nullptr,
                        unsigned long* moved = nullptr);
// Writes one profile value, 890 bytes of REG_BINARY; true when it was written.
bool WriteStaticProfile(const char* valueName, const char* destInstanceId, const BYTE* data);
