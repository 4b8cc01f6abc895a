// The road a run's profiles take, chosen once when the run starts: nothing is saved on this
// Windows, the profile store of Windows XP, or netsh on Vista and 7. Each road owns its whole
// backup and its whole restore, and says what happened in one outcome.
#pragma once
#include "discovery/os_version.h"
#include "outcome/run_outcome.h"
#include "platform/texts.h"

enum class RoadKind { NothingSaved, WzcStore, Netsh };

struct ProfileRoad {
    RoadKind kind;
    // The code whose way the run takes (CodeForProfileTransfer): what the [Unsupported] line
    // names, and whether netsh must run with redirection off.
    OsCode code;
};

// From the version code Windows reported and whether "/newer" stood on the command line.
ProfileRoad ChooseRoad(OsCode windows, bool newer);

// Saves the found adapter's profiles. `prefix`, as the installer gave it, names the netsh road's
// record of what was saved, which the restore of the same prefix reads.
RunOutcome BackUpProfiles(const ProfileRoad& road, const InstanceId& adapter, const HardwarePrefix& prefix);
// Puts the saved profiles back on the adapter whose device has just opened. On Windows XP the
// adapter is taken down by the sub-ID of `prefix` around the move and brought up again, which
// takes 13 s.
RunOutcome RestoreProfiles(const ProfileRoad& road, const InstanceId& adapter, const HardwarePrefix& prefix);
// A restore whose wait ran out: on a road that saves nothing, nothing would have been put back
// even had the adapter come.
RunOutcome WaitRanOut(const ProfileRoad& road);
