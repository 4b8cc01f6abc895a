// The lock is a named mutex in the machine's global namespace: an MSI's deferred action runs as
// SYSTEM in session 0 while the user's installer runs in the user's session, and two users may
// each start one; a name in a session's own namespace would let them all run at once on the same
// keys and folder. Its access list lets only Administrators and SYSTEM take it, so no other
// account can make or hold it first and keep every run waiting. A run that was killed leaves it
// abandoned, which the next run takes over (with a line) rather than waiting for a process that
// no longer exists.
#include "process/run_lock.h"

#include "platform/private_access.h"
#include "report/trace.h"
#include "report/trace_tags.h"

namespace {
const wchar_t RUN_LOCK_NAME[] = L"Global\\Corvane.ProfileRun";
}  // namespace

RunLockOutcome RunLock::Take(DWORD maxWaitMs) {
    Release();
    PrivateAccess access;
    if (access.Attributes() == nullptr)
        TraceLine(TAG_LOCK "the run lock's access list could not be built (error %lu); it is made with the default one",
                  static_cast<unsigned long>(access.Error()));
    m_mutex = CreateMutexW(access.Attributes(), FALSE, RUN_LOCK_NAME);
    if (m_mutex == nullptr) {
        TraceLine(TAG_LOCK "the run lock could not be made (error %lu); going on without it",
                  static_cast<unsigned long>(GetLastError()));
        return RunLockOutcome::Unusable;
    }
    DWORD started = GetTickCount();
    DWORD waited = WaitForSingleObject(m_mutex, 0);
    if (waited == WAIT_TIMEOUT) {
        TraceLine(TAG_LOCK "another run of the tool is going; waiting for it, at most %lu s",
                  static_cast<unsigned long>(maxWaitMs / 1000));
        waited = WaitForSingleObject(m_mutex, maxWaitMs);
        if (waited == WAIT_OBJECT_0)
            TraceLine(TAG_LOCK "the other run ended after %lu ms; going on",
                      static_cast<unsigned long>(GetTickCount() - started));
    }
    switch (waited) {
    case WAIT_OBJECT_0:
        m_owned = true;
        return RunLockOutcome::Taken;
    case WAIT_ABANDONED:
        m_owned = true;
        TraceLine(TAG_LOCK "an earlier run ended without finishing; this run finishes what it left");
        return RunLockOutcome::Abandoned;
    case WAIT_TIMEOUT:
        TraceLine(TAG_BUSY "another run of the tool was still going after %lu s; nothing was done",
                  static_cast<unsigned long>(maxWaitMs / 1000));
        Release();
        return RunLockOutcome::Busy;
    default:
        TraceLine(TAG_LOCK "the run lock could not be waited for (error %lu); going on without it",
                  static_cast<unsigned long>(GetLastError()));
        Release();
        return RunLockOutcome::Unusable;
    }
}

void RunLock::Release() {
    if (m_owned) ReleaseMutex(m_mutex);
    m_owned = false;
    if (m_mutex != nullptr) CloseHandle(m_mutex);
    m_mutex = nullptr;
}
