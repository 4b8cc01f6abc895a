// One run of the tool as its own object: a backup done at its start, or a restore that waits on
// three timers of its host window for the adapter to come back. The host is any window that
// hands it the initialisation call and then its timer ticks, one at a time on one thread, and
// ends when either says the run has ended.
#pragma once
#include "discovery/adapter_lookup.h"
#include "outcome/run_outcome.h"
#include "platform/texts.h"
#include "platform/win32.h"
#include "process/run_lock.h"
#include "run/run_request.h"

enum : UINT_PTR { TIMER_FIND_ADAPTER = 0x12345677, TIMER_PROBE_ADAPTER = 0x12345678, TIMER_WATCHDOG = 0x12345679 };

class ProfileRun {
public:
    // `request` holds what the command line asked; the run copies it.
    explicit ProfileRun(const RunRequest& request);
    // The log lives as long as the run: whoever ran it, it is closed here.
    ~ProfileRun();
    ProfileRun(const ProfileRun&) = delete;
    ProfileRun& operator=(const ProfileRun&) = delete;

    // The run's start, from the host window's initialisation: true when the run has already
    // ended (a backup, or a run that does nothing), false while a restore waits on its timers.
    bool Start(HWND host);
    // One tick of one of the run's timers; true once the run has ended.
    bool Tick(UINT_PTR timerId);

    // The request, with the version code and the road added by Start.
    RunRequest m_request;
    // The adapter's instance ID once a lookup has found it.
    InstanceId m_instanceId;
    // Watchdog ticks counted so far.
    int m_ticks;
    // How the run ended; final once it has. Until a run has started it is that nothing was done,
    // which is what a host window that was never made did.
    RunOutcome m_outcome;
    // How the restore's last lookup ended, for the line that says why a restore gave up.
    LookupReport m_lastLookup;

private:
    bool BackUp();
    bool ArmTimers();
    bool OnFindTick();
    bool OnProbeTick();
    bool OnWatchdogTick();
    bool EndWith(RunOutcome outcome);

    HWND m_host;
    // Held from the start of a backup or restore to the end of the run.
    RunLock m_runLock;
};
