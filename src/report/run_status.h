// What a run did: the one outcome each run ends with, and the exit status an installer that asked
// for it with "/status" reads from it. The status is only ever derived from an outcome, so a code
// and the line that explains it cannot disagree.
#pragma once

// Ordered so that a batch file's "if errorlevel N" (N or more) reads naturally: 0 the work was
// done, 1 to 3 there was nothing to do, 4 and up something an installer should look at.
enum RunStatus {
    STATUS_DONE = 0,                 // the profiles were saved or put back
    STATUS_NO_ADAPTER = 1,           // a backup: no installed adapter matches the prefix
    STATUS_NO_PROFILES = 2,          // the adapter has no profile to save, or none is saved to put back
    STATUS_NOT_ON_THIS_VERSION = 3,  // nothing is saved on this Windows (8 and later without /newer)
    STATUS_INCOMPLETE = 4,           // the work was done only in part, or could not be done
    STATUS_GAVE_UP = 5,              // a restore: the adapter did not come back in time
    STATUS_REFUSED = 6,              // the command line was refused
    STATUS_BUSY = 7                  // another run of the tool was still going: nothing was done
};

// How a run ended. Every way of ending has its own value, even where two share a status, so that
// the line a run ends with and its status are paired in one table (StatusOf).
enum class RunOutcome {
    Done,              // every profile found was saved or put back
    NoAdapter,         // a backup: no adapter matches, or the one that does has no instance ID yet
    NoProfiles,        // there was no profile to save or to put back
    NotOnThisVersion,  // this Windows has no way of saving profiles: nothing was moved
    PartlyDone,        // something was left undone: profiles may stay where the uninstall takes them
    LookupFailed,      // a backup: the lookup failed, so an adapter with profiles may have been missed
    NoWindow,          // the hidden window that carries the run could not be made: nothing was done
    TimersNotSet,      // a restore: its timers could not be set, so it could not wait for the adapter
    WaitedInVain,      // a restore: the adapter did not come back, or its device did not open, in time
    WaitedWithNoRoad,  // a restore on a version with no way of saving: it waited, and would have moved nothing
    Refused,           // the command line was refused
    Busy               // another run was still going when the wait for it ended: nothing was done
};

RunStatus StatusOf(RunOutcome outcome);

// The short meaning of a status, for the trace line that reports it.
const char* StatusMeaning(RunStatus status);

// What one transfer did as it went: each decision that leaves work undone, or that moves a
// profile, is counted where the transfer traces it. Lives only as long as the one transfer.
class WorkTally {
public:
    // One profile was moved, or one netsh command that carries profiles did its part.
    void Handled() { m_handled = true; }
    // Something was left undone: a move that stopped, a listing cut short, a command refused or
    // not started, an export that failed or was still running when the wait ended.
    void LeftUndone() { m_leftUndone = true; }
    // Partly done when anything was left undone, done when a profile was handled, and otherwise
    // that there was no profile.
    RunOutcome Outcome() const;

private:
    bool m_handled = false;
    bool m_leftUndone = false;
};
