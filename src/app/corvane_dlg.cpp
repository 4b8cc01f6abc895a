// The host dialog: every run starts in OnInitDialog; a backup is done there, a restore waits on
// the timers that OnTimer handles.
#include "app/corvane_dlg.h"

#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "discovery/adapter_lookup.h"
#include "discovery/os_version.h"
#include "process/run_hidden.h"
#include "process/run_log.h"
#include "process/trace.h"
#include "res/resource.h"
#include "transfer/wlan_transfer.h"
#include "transfer/wzc_store.h"

namespace {
const UINT FIND_INTERVAL_MS = 1000;
const UINT PROBE_INTERVAL_MS = 5000;
const UINT WATCHDOG_INTERVAL_MS = 1000;
const int WATCHDOG_LIMIT = 90;  // counted ticks; the next one ends the run
// The pauses a run takes: each gives devcon or netsh the time its work needs before the next step.
const DWORD PAUSE_AFTER_DISABLE_MS = 10000;  // lets devcon take the adapter down before the write
const DWORD PAUSE_BEFORE_ENABLE_MS = 3000;
const DWORD PAUSE_BETWEEN_ADDS_MS = 3000;  // netsh takes one profile before the next is handed over

// "devcon <verb> *<sub-ID>*". A sub-ID shorter than the full eight characters would select far
// more devices than the adapter ("devcon disable **" selects every device of the machine), so
// then no command is built and false is returned.
bool BuildDeviceCommand(char (&cmd)[COMMAND_BYTES], const char* verb, const DeviceSubId& subId) {
    std::memset(cmd, 0, sizeof cmd);
    if (strnlen(subId.text, sizeof subId.text) < sizeof subId.text - 1) return false;
    int n = std::snprintf(cmd, sizeof cmd, "devcon %s *%s*", verb, subId.text);
    return n > 0 && static_cast<size_t>(n) < sizeof cmd;
}

// Whether this version has a way of saving profiles at all.
bool HasProfileRoad(OsCode os) { return SavesThroughWzc(os) || SavesThroughNetsh(os); }

void TransferThroughNetsh(const InstanceId& id, OsCode os, WlanDirection direction) {
    ConnectionName connection;
    // An adapter without a connection key is known to netsh by its instance ID.
    const char* interfaceName = GetConnectionName(id, connection) ? connection.text : id.text;
    TransferWlanProfiles(direction, interfaceName, NeedsRedirectionOff(os), PAUSE_BETWEEN_ADDS_MS);
}
}  // namespace

// The run request is left for OnInitDialog to fill: it is the first code that runs in the dialog,
// and nothing reads the request when the dialog could not be created.
// cppcheck-suppress uninitMemberVar
CCorvaneDlg::CCorvaneDlg(HWND hWndParent) : CDialog(IDD_CORVANE_DIALOG, hWndParent), m_status(STATUS_INCOMPLETE) {
    std::memset(&m_options, 0, sizeof m_options);
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CCorvaneDlg::~CCorvaneDlg() = default;

BOOL CCorvaneDlg::OnInitDialog() {
    ResetRunNotes();
    m_request.os = GetOsVersionCode();
    CWinApp* app = AfxGetApp();
    const char* text = app ? app->m_lpCmdLine : "";
    SplitCommandLine(text, m_request.mode, m_request.prefix, m_request.subId, m_request.newer);
    ReadOptionWords(text, m_options);
    // The log comes first, so that it holds every line the run sends.
    if (m_options.log) {
        OpenRunLog();
        // Only in the log: the viewer's lines stay what they were before the option existed.
        if (m_options.unknown[0] != '\0') {
            char line[TRACE_TEXT_BYTES];
            FormatTrace(line, "[Options]words not known, ignored:%s%s", m_options.unknown,
                        m_options.more ? " ..." : "");
            AppendToRunLog(line);
        }
    }
    // From here on the code says how profiles are moved: "/newer" sends 16 down the road of 6.1.
    m_request.os = CodeForProfileTransfer(m_request.os, m_request.newer);

    // CreateProcessA may write into the command line it is given, so it is never a literal.
    char rescan[] = "devcon rescan";
    RunHidden(rescan);

    m_nTicks = 0;

    bool bEndNow = false;
    if (ModeIs(m_request.mode, "/b")) {
        if (FindAdapterInstanceId(m_request.prefix, m_instanceId)) {
            m_status = STATUS_NOT_ON_THIS_VERSION;
            if (SavesThroughWzc(m_request.os)) BackupWzcProfiles(m_instanceId.text);
            if (SavesThroughNetsh(m_request.os))
                TransferThroughNetsh(m_instanceId, m_request.os, WlanDirection::Export);
            if (HasProfileRoad(m_request.os)) m_status = StatusOfTransfer();
            EndDialog(0);
        } else {
            // No adapter, nothing to save; nothing would ever end this run otherwise.
            m_status = STATUS_NO_ADAPTER;
            bEndNow = true;
        }
    } else if (ModeIs(m_request.mode, "/r")) {
        // Until the adapter is back, a run that ends has given up.
        m_status = STATUS_GAVE_UP;
        UINT_PTR find = SetTimer(m_hWnd, TIMER_FIND_ADAPTER, FIND_INTERVAL_MS, nullptr);
        UINT_PTR watchdog = SetTimer(m_hWnd, TIMER_WATCHDOG, WATCHDOG_INTERVAL_MS, nullptr);
        if (!find || !watchdog) {
            // Without both timers the restore could wait for ever, hidden.
            KillTimer(m_hWnd, TIMER_FIND_ADAPTER);
            KillTimer(m_hWnd, TIMER_WATCHDOG);
            m_status = STATUS_INCOMPLETE;
            bEndNow = true;
        }
    } else {
        // An unknown, empty or refused command line: there is nothing to do.
        m_status = STATUS_REFUSED;
        bEndNow = true;
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    if (bEndNow) EndDialog(0);
    return TRUE;
}

void CCorvaneDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == TIMER_FIND_ADAPTER) {
        if (FindAdapterInstanceId(m_request.prefix, m_instanceId)) {
            KillTimer(m_hWnd, TIMER_FIND_ADAPTER);
            SetTimer(m_hWnd, TIMER_PROBE_ADAPTER, PROBE_INTERVAL_MS, nullptr);
        }
    } else if (nIDEvent == TIMER_PROBE_ADAPTER) {
        if (IsAdapterPresent(m_instanceId)) {
            // The restore blocks for seconds: no tick may cut it short or start it again.
            KillTimer(m_hWnd, TIMER_PROBE_ADAPTER);
            KillTimer(m_hWnd, TIMER_WATCHDOG);
            if (SavesThroughWzc(m_request.os)) {
                char command[COMMAND_BYTES];
                // The service takes the profiles up only across a disable and enable; an enable
                // that never started leaves the adapter off.
                if (BuildDeviceCommand(command, "disable", m_request.subId) && !RunHidden(command))
                    NoteWorkLeftUndone();
                Sleep(PAUSE_AFTER_DISABLE_MS);
                RestoreWzcProfiles(m_instanceId.text);
                Sleep(PAUSE_BEFORE_ENABLE_MS);
                if (BuildDeviceCommand(command, "enable", m_request.subId) && !RunHidden(command)) NoteWorkLeftUndone();
            } else if (SavesThroughNetsh(m_request.os)) {
                TransferThroughNetsh(m_instanceId, m_request.os, WlanDirection::Add);
            }
            m_status = HasProfileRoad(m_request.os) ? StatusOfTransfer() : STATUS_NOT_ON_THIS_VERSION;
            EndDialog(0);
        }
    } else if (nIDEvent == TIMER_WATCHDOG) {
        // Compared before it is raised: ticks 1 to 90 count, the 91st ends the run.
        if (m_nTicks == WATCHDOG_LIMIT) {
            KillTimer(m_hWnd, TIMER_WATCHDOG);
            // Nothing would have been put back on this version even had the adapter come.
            m_status = HasProfileRoad(m_request.os) ? STATUS_GAVE_UP : STATUS_NOT_ON_THIS_VERSION;
            EndDialog(0);
        }
        m_nTicks++;
    }
}

void CCorvaneDlg::OnPaint() {
    // The window exists only to carry the run: it hides on every paint, before anything else.
    ShowWindow(m_hWnd, SW_HIDE);
    if (IsIconic(m_hWnd)) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(m_hWnd, &ps);
        SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect = {0, 0, 0, 0};
        GetClientRect(m_hWnd, &rect);
        // Signed division truncates toward zero, so a client narrower than the icon gives a
        // negative position and the icon is drawn partly outside.
        int x = (static_cast<int>(rect.right - rect.left) - cxIcon + 1) / 2;
        int y = (static_cast<int>(rect.bottom - rect.top) - cyIcon + 1) / 2;
        DrawIcon(hdc, x, y, m_hIcon);
        EndPaint(m_hWnd, &ps);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CCorvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

BOOL CCorvaneDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult) {
    switch (message) {
    case WM_QUERYDRAGICON:
        *pResult = reinterpret_cast<LRESULT>(OnQueryDragIcon());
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
