// The Wireless Zero Configuration profiles of Windows XP: the "Static#" values of an adapter's
// interface key, moved to the service key for a backup and back for a restore.
#pragma once
#include "outcome/run_outcome.h"
#include "platform/texts.h"
#include "platform/win32.h"

enum { WZC_PROFILE_BYTES = 890, WZC_NAME_BYTES = 15, WZC_SERIES_LIMIT = 10000 };

// Which of Static#0000 to Static#9999 one key holds.
struct WzcSeries {
    unsigned char taken[WZC_SERIES_LIMIT / 8];
    unsigned long count;
    bool Holds(unsigned long index) const;
};

// Each traces what it left undone, or that there was nothing to move, and says so in its outcome:
// done, no profiles, or partly done.
RunOutcome BackupWzcProfiles(const InstanceId& adapter);
RunOutcome RestoreWzcProfiles(const InstanceId& adapter);
// True, with the "[No profiles]" line a restore gives traced, when the service key holds no
// profile (or is not there); false when it holds some or cannot be listed whole.
bool NothingSavedToRestore();
// Moves every profile value found at `source`, whatever index it has, to the service key
// (`dest` null) or to the interface key of the adapter `dest` names, in index order after the
// values the destination already holds (never over one of them). True when every value moved;
// otherwise the move stopped at the value named in `stoppedAt` (WZC_NAME_BYTES, may be null;
// empty when a key could not be read), which stays at the source with every value after it.
// `moved`, when given, counts the values that left the source.
bool MoveStaticProfiles(HKEY source, const InstanceId* dest, char* stoppedAt = nullptr, unsigned long* moved = nullptr);
// Lists the key's profile values; ERROR_SUCCESS or the error that cut the listing.
LSTATUS ListStaticProfiles(HKEY key, WzcSeries& series);
// The index of a value named "Static#" and four digits (the letters in any case), else -1.
long StaticIndex(const char* name);
void StaticName(unsigned long index, char (&name)[WZC_NAME_BYTES]);
