// The one table from a run's outcome to its exit status, and the words that status is traced with.
#include "report/run_status.h"

RunStatus StatusOf(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::Done:
        return STATUS_DONE;
    case RunOutcome::NoAdapter:
        return STATUS_NO_ADAPTER;
    case RunOutcome::NoProfiles:
        return STATUS_NO_PROFILES;
    case RunOutcome::NotOnThisVersion:
    case RunOutcome::WaitedWithNoRoad:  // nothing would have been put back had the adapter come
        return STATUS_NOT_ON_THIS_VERSION;
    case RunOutcome::PartlyDone:
    case RunOutcome::LookupFailed:  // the uninstall may take the profiles of an adapter not seen
    case RunOutcome::NoWindow:      // looks like a backup that saved, unless the code says otherwise
        return STATUS_INCOMPLETE;
    case RunOutcome::TimersNotSet:
    case RunOutcome::WaitedInVain:
        return STATUS_GAVE_UP;
    case RunOutcome::Refused:
        return STATUS_REFUSED;
    case RunOutcome::Busy:
        return STATUS_BUSY;
    }
    return STATUS_INCOMPLETE;
}

const char* StatusMeaning(RunStatus status) {
    switch (status) {
    case STATUS_DONE:
        return "done";
    case STATUS_NO_ADAPTER:
        return "nothing to do: no adapter matches the prefix";
    case STATUS_NO_PROFILES:
        return "nothing to do: no profile to save or put back";
    case STATUS_NOT_ON_THIS_VERSION:
        return "nothing to do: nothing is saved on this version of Windows";
    case STATUS_INCOMPLETE:
        return "done only in part";
    case STATUS_GAVE_UP:
        return "gave up: the adapter did not come back in time";
    case STATUS_REFUSED:
        return "the command line was refused";
    case STATUS_BUSY:
        return "another run of the tool was still going; nothing was done";
    }
    return "unknown";
}
