// One run of the tool at a time on the whole machine, whichever session or account started it: two
// runs at once would move the same profiles in and out of the same keys and folder.
#pragma once

#include "platform/win32.h"

// How long a run waits for another one to end. A restore may wait 91 s for its adapter and then
// take seconds per profile; three minutes covers that and still ends a run behind a hung one.
const DWORD RUN_LOCK_WAIT_MS = 180000;

enum class RunLockOutcome {
    Taken,      // no other run was going, or it ended within the wait
    Abandoned,  // the other run ended without letting go (killed): taken, and its work may be half done
    Busy,       // another run was still going when the wait ended: this one must do nothing
    Unusable    // the lock could not be made or waited for: the run goes on without it
};

class RunLock {
public:
    RunLock() : m_mutex(nullptr), m_owned(false) {}
    ~RunLock() { Release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Waits at most `maxWaitMs` for the lock; traces a line whenever it waited or did not get it.
    RunLockOutcome Take(DWORD maxWaitMs);
    void Release();

private:
    HANDLE m_mutex;
    bool m_owned;
};
