// The host dialog: every run starts in OnInitDialog; a backup is done there, a restore waits on
// the timers that OnTimer handles.
#include "app/corvane_dlg.h"

#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "discovery/adapter_lookup.h"
#include "discovery/os_version.h"
#include "platform/wide_text.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "res/resource.h"
#include "road/profile_road.h"

namespace {
const UINT FIND_INTERVAL_MS = 1000;
const UINT PROBE_INTERVAL_MS = 5000;
const UINT WATCHDOG_INTERVAL_MS = 1000;
const int WATCHDOG_LIMIT = 90;  // counted ticks; the next one ends the run

// The first line of every run: what the command line and the running Windows ask of it, before
// anything is started. The code is the one Windows reported, so "16, /newer" shows why a newer
// Windows takes the road of 6.1.
void TraceRunLine(const RunRequest& request, LineVerdict verdict) {
    OsCode reported = request.windows;
    if (verdict != LineVerdict::Taken) {
        TraceLine(TAG_RUN "refused command line, version code %d", static_cast<int>(reported));
        return;
    }
    const char* newer = request.newer ? ", /newer" : "";
    if (ModeIs(request.mode, "/b") || ModeIs(request.mode, "/r")) {
        TraceLine(TAG_RUN "%s, version code %d%s, prefix %s", ModeIs(request.mode, "/b") ? "backup" : "restore",
                  static_cast<int>(reported), newer, request.prefix.text);
    } else {
        TraceLine(TAG_RUN "mode \"%s\", version code %d%s, prefix %s", request.mode.text, static_cast<int>(reported),
                  newer, request.prefix.text);
    }
}

// A refused command line: the run starts the rescan and ends, and this line says why.
void TraceRefusedLine(LineVerdict verdict, const ModeText& mode) {
    switch (verdict) {
    case LineVerdict::Empty:
        TraceLine(TAG_REFUSED "command line: it is empty");
        break;
    case LineVerdict::TooLong:
        TraceLine(TAG_REFUSED "command line: it is longer than 259 characters");
        break;
    case LineVerdict::NoBlank:
        TraceLine(TAG_REFUSED "command line: it has no blank, so no prefix follows the mode");
        break;
    case LineVerdict::EmptyPrefix:
        TraceLine(TAG_REFUSED "command line: it ends in a blank, so the prefix is empty");
        break;
    case LineVerdict::Taken:
        TraceLine(TAG_REFUSED "command line: the mode \"%s\" is neither /b nor /r", mode.text);
        break;
    }
}

// More than one class subkey matched the prefix: the adapter has left instances behind (another
// port, an earlier install). One line a run names them and the one acted on.
void TraceMatches(const LookupReport& report, const HardwarePrefix& prefix, const InstanceId& id) {
    if (report.matches < 2) return;
    TraceLine(TAG_ADAPTERS "%d adapters match %s: %s; taken: %s, %s", report.matches, prefix.text, report.matched,
              id.text, report.opens ? "whose device opens" : "the first, as no device opens");
}

// A backup that found no adapter to save. An uninstall follows whatever the tool did, so the one
// place that can learn that nothing was saved is the trace.
void TraceNoAdapter(const LookupReport& report, const HardwarePrefix& prefix) {
    switch (report.outcome) {
    case LookupOutcome::Failed:
        TraceLine(TAG_LOOKUP_FAILED "the adapter lookup failed with error %lu; nothing was saved",
                  static_cast<unsigned long>(report.error));
        break;
    case LookupOutcome::NoInstanceId:
        TraceLine(TAG_NO_ADAPTER "the adapter matching %s has no instance ID yet; nothing was saved", prefix.text);
        break;
    default:
        TraceLine(TAG_NO_ADAPTER "no adapter matches %s; nothing was saved", prefix.text);
        break;
    }
}

}  // namespace

// The run request is left for OnInitDialog to fill: it is the first code that runs in the dialog,
// and nothing reads the request when the dialog could not be created.
// cppcheck-suppress uninitMemberVar
CCorvaneDlg::CCorvaneDlg(const char* commandLine, HWND parent)
    : CDialog(IDD_CORVANE_DIALOG, parent),
      m_commandLine(commandLine ? commandLine : ""),
      m_outcome(RunOutcome::NoWindow) {
    std::memset(&m_options, 0, sizeof m_options);
    m_icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

// The log lives as long as the run's dialog: whoever ran it, it is closed here.
CCorvaneDlg::~CCorvaneDlg() { EndRunLog(); }

BOOL CCorvaneDlg::OnInitDialog() {
    m_request.windows = GetOsVersionCode();
    const char* text = m_commandLine;
    LineVerdict verdict = SplitCommandLine(text, m_request.mode, m_request.prefix, m_request.subId, m_request.newer);
    ReadOptionWords(text, m_options);
    // The log comes first, so that it holds every line the run sends, the run line included.
    if (m_options.log) {
        StartRunLog();
        // Only in the log: the viewer's lines stay what they were before the option existed.
        if (m_options.unknown[0] != '\0') {
            char line[TRACE_TEXT_BYTES];
            FormatTrace(line, TAG_OPTIONS "words not known, ignored:%s%s", m_options.unknown,
                        m_options.more ? " ..." : "");
            LogOnly(line);
        }
    }
    TraceRunLine(m_request, verdict);
    m_request.road = ChooseRoad(m_request.windows, m_request.newer);
    std::memset(&m_lastLookup, 0, sizeof m_lastLookup);
    m_lastLookup.outcome = LookupOutcome::NoMatch;

    // CreateProcessW may write into the command line it is given, so it is never a literal.
    wchar_t rescan[] = L"devcon rescan";
    RunHidden(rescan);

    m_ticks = 0;

    bool endNow = false;
    bool works = verdict == LineVerdict::Taken && (ModeIs(m_request.mode, "/b") || ModeIs(m_request.mode, "/r"));
    if (works && m_runLock.Take(RUN_LOCK_WAIT_MS) == RunLockOutcome::Busy) {
        // The other run owns the keys and the folder; its status tells the installer what it did.
        m_outcome = RunOutcome::Busy;
        endNow = true;
    } else if (ModeIs(m_request.mode, "/b")) {
        LookupReport lookup;
        if (FindAdapterInstanceId(m_request.prefix, m_instanceId, &lookup)) {
            TraceMatches(lookup, m_request.prefix, m_instanceId);
            m_outcome = BackUpProfiles(m_request.road, m_instanceId, m_request.prefix);
            EndDialog(0);
        } else {
            // No adapter, nothing to save; nothing would ever end this run otherwise. A lookup
            // that failed may have missed an adapter whose profiles the uninstall will take.
            TraceNoAdapter(lookup, m_request.prefix);
            m_outcome = lookup.outcome == LookupOutcome::Failed ? RunOutcome::LookupFailed : RunOutcome::NoAdapter;
            endNow = true;
        }
    } else if (ModeIs(m_request.mode, "/r")) {
        UINT_PTR find = SetTimer(m_window, TIMER_FIND_ADAPTER, FIND_INTERVAL_MS, nullptr);
        // Read at once: the calls below set errors of their own (killing a timer never set fails).
        DWORD error = find ? 0 : GetLastError();
        UINT_PTR watchdog = SetTimer(m_window, TIMER_WATCHDOG, WATCHDOG_INTERVAL_MS, nullptr);
        if (!watchdog && find) error = GetLastError();
        if (!find || !watchdog) {
            // Without both timers the restore could wait for ever, hidden.
            KillTimer(m_window, TIMER_FIND_ADAPTER);
            KillTimer(m_window, TIMER_WATCHDOG);
            TraceLine(TAG_GAVE_UP "the restore's timers could not be set (error %lu); nothing was restored",
                      static_cast<unsigned long>(error));
            m_outcome = RunOutcome::TimersNotSet;
            endNow = true;
        }
    } else {
        // An unknown, empty or refused command line: there is nothing to do.
        TraceRefusedLine(verdict, m_request.mode);
        m_outcome = RunOutcome::Refused;
        endNow = true;
    }

    SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    if (endNow) EndDialog(0);
    return TRUE;
}

void CCorvaneDlg::OnTimer(UINT_PTR timerId) {
    if (timerId == TIMER_FIND_ADAPTER) {
        if (FindAdapterInstanceId(m_request.prefix, m_instanceId, &m_lastLookup)) {
            KillTimer(m_window, TIMER_FIND_ADAPTER);
            // Without the probe timer nothing would look at the device again, and the restore would
            // wait out the watchdog with the adapter back: the find timer then runs again, and its
            // next tick sets the probe once more.
            if (!SetTimer(m_window, TIMER_PROBE_ADAPTER, PROBE_INTERVAL_MS, nullptr))
                SetTimer(m_window, TIMER_FIND_ADAPTER, FIND_INTERVAL_MS, nullptr);
        }
    } else if (timerId == TIMER_PROBE_ADAPTER) {
        // The instance found may be one the adapter left behind, whose device never opens, while
        // the reinstalled one has come since: each probe looks again and takes the one that
        // opens. A lookup that finds nothing now keeps the instance found before.
        LookupReport probe;
        bool opens;
        if (FindAdapterInstanceId(m_request.prefix, m_instanceId, &probe)) {
            m_lastLookup = probe;
            opens = probe.opens;
        } else {
            opens = IsAdapterPresent(m_instanceId);
        }
        if (opens) {
            // The restore blocks for seconds: no tick may cut it short or start it again.
            KillTimer(m_window, TIMER_PROBE_ADAPTER);
            KillTimer(m_window, TIMER_WATCHDOG);
            TraceMatches(m_lastLookup, m_request.prefix, m_instanceId);
            m_outcome = RestoreProfiles(m_request.road, m_instanceId, m_request.prefix, m_request.subId);
            EndDialog(0);
        }
    } else if (timerId == TIMER_WATCHDOG) {
        // Compared before it is raised: ticks 1 to 90 count, the 91st ends the run.
        if (m_ticks == WATCHDOG_LIMIT) {
            KillTimer(m_window, TIMER_WATCHDOG);
            TraceGaveUp();
            m_outcome = WaitRanOut(m_request.road);
            EndDialog(0);
        }
        m_ticks++;
    }
}

// The restore waited its 91 seconds for nothing; the line says what it was still waiting for.
void CCorvaneDlg::TraceGaveUp() const {
    if (m_lastLookup.outcome == LookupOutcome::Found) TraceMatches(m_lastLookup, m_request.prefix, m_instanceId);
    const char* nothing = "; nothing was restored";
    switch (m_lastLookup.outcome) {
    case LookupOutcome::Found:
        TraceLine(TAG_GAVE_UP "the adapter's device did not open within 91 s%s", nothing);
        break;
    case LookupOutcome::Failed:
        TraceLine(TAG_GAVE_UP "the adapter lookup still failed after 91 s, with error %lu%s",
                  static_cast<unsigned long>(m_lastLookup.error), nothing);
        break;
    case LookupOutcome::NoInstanceId:
        TraceLine(TAG_GAVE_UP "the adapter matching %s had no instance ID within 91 s%s", m_request.prefix.text,
                  nothing);
        break;
    case LookupOutcome::NoMatch:
        TraceLine(TAG_GAVE_UP "no adapter matched %s within 91 s%s", m_request.prefix.text, nothing);
        break;
    }
}

void CCorvaneDlg::OnPaint() {
    // The window exists only to carry the run: it hides on every paint, before anything else.
    ShowWindow(m_window, SW_HIDE);
    if (IsIconic(m_window)) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_window, &paint);
        SendMessageA(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        int iconWidth = GetSystemMetrics(SM_CXICON);
        int iconHeight = GetSystemMetrics(SM_CYICON);
        RECT rect = {0, 0, 0, 0};
        GetClientRect(m_window, &rect);
        // Signed division truncates toward zero, so a client narrower than the icon gives a
        // negative position and the icon is drawn partly outside.
        int x = (static_cast<int>(rect.right - rect.left) - iconWidth + 1) / 2;
        int y = (static_cast<int>(rect.bottom - rect.top) - iconHeight + 1) / 2;
        DrawIcon(dc, x, y, m_icon);
        EndPaint(m_window, &paint);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CCorvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_icon); }

BOOL CCorvaneDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    switch (message) {
    case WM_QUERYDRAGICON:
        *result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
        return TRUE;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    default:
        return FALSE;
    }
}
