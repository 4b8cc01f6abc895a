// How a run ended, as the roads and the transfers under them say it: one outcome a run, and the
// tally a transfer keeps on the way to its outcome. This room sits below every room that makes
// an outcome (the roads, the transfers) and below the report, which maps one to its trace line
// and exit status, so each of them includes it downward.
#pragma once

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
    RunOutcome Outcome() const {
        if (m_leftUndone) return RunOutcome::PartlyDone;
        return m_handled ? RunOutcome::Done : RunOutcome::NoProfiles;
    }

private:
    bool m_handled = false;
    bool m_leftUndone = false;
};
