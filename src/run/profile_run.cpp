// The steps of a run in the order they are taken: the log, the run line, the road, the rescan,
// the run lock, then a backup at once or a restore's timers; and each timer's tick.
#include "run/profile_run.h"

#include <cstring>

#include "discovery/os_version.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "road/profile_road.h"
#include "run/cmdline.h"
#include "run/run_lines.h"

namespace {
const UINT FIND_INTERVAL_MS = 1000;
const UINT PROBE_INTERVAL_MS = 5000;
const UINT WATCHDOG_INTERVAL_MS = 1000;
const int WATCHDOG_LIMIT = 90;  // counted ticks; the next one ends the run
}  // namespace

// The request's Windows part and the rest are left for Start to fill: nothing reads them when the
// host window could not be made.
// cppcheck-suppress uninitMemberVar
ProfileRun::ProfileRun(const RunRequest& request)
    : m_request(request), m_ticks(0), m_outcome(RunOutcome::NoWindow), m_host(nullptr) {}

ProfileRun::~ProfileRun() { EndRunLog(); }

bool ProfileRun::Start(HWND host) {
    m_host = host;
    m_request.windows = GetOsVersionCode();
    // The log comes first, so that it holds every line the run sends, the run line included.
    if (m_request.options.log) {
        StartRunLog();
        LogUnknownWords(m_request.options);
    }
    TraceRunLine(m_request);
    m_request.road = ChooseRoad(m_request.windows, m_request.newer);
    std::memset(&m_lastLookup, 0, sizeof m_lastLookup);
    m_lastLookup.outcome = LookupOutcome::NoMatch;

    // CreateProcessW may write into the command line it is given, so it is never a literal.
    wchar_t rescan[] = L"devcon rescan";
    RunHidden(rescan);
    m_ticks = 0;

    bool backup = ModeIs(m_request.mode, "/b");
    if (!backup && !ModeIs(m_request.mode, "/r")) {
        // An unknown, empty or refused command line (a refused one has no mode): nothing to do.
        TraceRefusedLine(m_request);
        return EndWith(RunOutcome::Refused);
    }
    // The other run owns the keys and the folder; its status tells the installer what it did.
    if (m_runLock.Take(RUN_LOCK_WAIT_MS) == RunLockOutcome::Busy) return EndWith(RunOutcome::Busy);
    return backup ? BackUp() : ArmTimers();
}

bool ProfileRun::BackUp() {
    LookupReport lookup;
    if (!FindAdapterInstanceId(m_request.prefix, m_instanceId, &lookup)) {
        // No adapter, nothing to save. A lookup that failed may have missed an adapter whose
        // profiles the uninstall will take.
        TraceNoAdapter(lookup, m_request.prefix);
        return EndWith(lookup.outcome == LookupOutcome::Failed ? RunOutcome::LookupFailed : RunOutcome::NoAdapter);
    }
    TraceMatches(lookup, m_request.prefix, m_instanceId);
    return EndWith(BackUpProfiles(m_request.road, m_instanceId, m_request.prefix));
}

bool ProfileRun::ArmTimers() {
    UINT_PTR find = SetTimer(m_host, TIMER_FIND_ADAPTER, FIND_INTERVAL_MS, nullptr);
    // Read at once: the calls below set errors of their own (killing a timer never set fails).
    DWORD error = find ? 0 : GetLastError();
    UINT_PTR watchdog = SetTimer(m_host, TIMER_WATCHDOG, WATCHDOG_INTERVAL_MS, nullptr);
    if (!watchdog && find) error = GetLastError();
    if (find && watchdog) return false;
    // Without both timers the restore could wait for ever, hidden.
    KillTimer(m_host, TIMER_FIND_ADAPTER);
    KillTimer(m_host, TIMER_WATCHDOG);
    TraceLine(TAG_GAVE_UP "the restore's timers could not be set (error %lu); nothing was restored",
              static_cast<unsigned long>(error));
    return EndWith(RunOutcome::TimersNotSet);
}

bool ProfileRun::Tick(UINT_PTR timerId) {
    switch (timerId) {
    case TIMER_FIND_ADAPTER:
        return OnFindTick();
    case TIMER_PROBE_ADAPTER:
        return OnProbeTick();
    case TIMER_WATCHDOG:
        return OnWatchdogTick();
    default:
        return false;
    }
}

bool ProfileRun::OnFindTick() {
    if (!FindAdapterInstanceId(m_request.prefix, m_instanceId, &m_lastLookup)) return false;
    KillTimer(m_host, TIMER_FIND_ADAPTER);
    // Without the probe timer nothing would look at the device again, and the restore would wait
    // out the watchdog with the adapter back: the find timer then runs again, and its next tick
    // sets the probe once more.
    if (!SetTimer(m_host, TIMER_PROBE_ADAPTER, PROBE_INTERVAL_MS, nullptr))
        SetTimer(m_host, TIMER_FIND_ADAPTER, FIND_INTERVAL_MS, nullptr);
    return false;
}

bool ProfileRun::OnProbeTick() {
    // The instance found may be one the adapter left behind, whose device never opens, while the
    // reinstalled one has come since: each probe looks again and takes the one that opens. A
    // lookup that finds nothing now keeps the instance found before.
    LookupReport probe;
    bool opens;
    if (FindAdapterInstanceId(m_request.prefix, m_instanceId, &probe)) {
        m_lastLookup = probe;
        opens = probe.opens;
    } else {
        opens = IsAdapterPresent(m_instanceId);
    }
    if (!opens) return false;
    // The restore blocks for seconds: no tick may cut it short or start it again.
    KillTimer(m_host, TIMER_PROBE_ADAPTER);
    KillTimer(m_host, TIMER_WATCHDOG);
    TraceMatches(m_lastLookup, m_request.prefix, m_instanceId);
    return EndWith(RestoreProfiles(m_request.road, m_instanceId, m_request.prefix));
}

bool ProfileRun::OnWatchdogTick() {
    // Compared before it is raised: ticks 1 to 90 count, the 91st ends the run.
    bool ended = m_ticks == WATCHDOG_LIMIT;
    if (ended) {
        KillTimer(m_host, TIMER_WATCHDOG);
        TraceGaveUp(m_lastLookup, m_request.prefix, m_instanceId);
        m_outcome = WaitRanOut(m_request.road);
    }
    m_ticks++;
    return ended;
}

bool ProfileRun::EndWith(RunOutcome outcome) {
    m_outcome = outcome;
    return true;
}
