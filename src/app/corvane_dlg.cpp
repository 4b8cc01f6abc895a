// The host dialog: every run starts in OnInitDialog; a backup is done there, a restore waits on
// the timers that OnTimer handles.
#include "app/corvane_dlg.h"

#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "discovery/adapter_lookup.h"
#include "discovery/os_version.h"
#include "process/run_hidden.h"
#include "res/resource.h"
#include "transfer/wlan_transfer.h"
#include "transfer/wzc_store.h"

namespace {
const UINT kFindInterval = 1000;
const UINT kProbeInterval = 5000;
const UINT kWatchdogInterval = 1000;
const int kWatchdogLimit = 90;            // counted ticks; the next one ends the run
const DWORD kPauseAfterDisable = 10000;   // lets devcon take the adapter down before the write
const DWORD kPauseBeforeEnable = 3000;
const size_t kFullSubIdChars = 8;

bool UsesNetsh(int osCode) { return osCode >= OS_VISTA && osCode <= OS_WIN7_WOW64; }

// "devcon <verb> *<sub-ID>*". A sub-ID shorter than the full eight characters would select far
// more devices than the adapter ("devcon disable **" selects every device of the machine), so
// then no command is built and false is returned.
bool BuildDeviceCommand(char (&cmd)[600], const char* verb, const char (&subId)[9]) {
    std::memset(cmd, 0, sizeof cmd);
    if (strnlen(subId, sizeof subId) < kFullSubIdChars) return false;
    int n = std::snprintf(cmd, sizeof cmd, "devcon %s *%s*", verb, subId);
    return n > 0 && static_cast<size_t>(n) < sizeof cmd;
}
}  // namespace

// The run request is left for OnInitDialog to fill: it is the first code that runs in the dialog,
// and nothing reads the request when the dialog could not be created.
// cppcheck-suppress uninitMemberVar
CCorvaneDlg::CCorvaneDlg(HWND hWndParent) : CDialog(IDD_CORVANE_DIALOG, hWndParent) {
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CCorvaneDlg::~CCorvaneDlg() = default;

BOOL CCorvaneDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    m_nOsCode = GetOsVersionCode();
    CWinApp* app = AfxGetApp();
    bool bNewer = false;
    SplitCommandLine(app ? app->m_lpCmdLine : "", m_szMode, m_szAdapter, m_szSavedDeviceId, m_szDeviceSubId, bNewer);
    // From here on the code says how profiles are moved: "/newer" sends 16 down the road of 6.1.
    m_nOsCode = CodeForProfileTransfer(m_nOsCode, bNewer);

    char szRescan[260];
    std::memset(szRescan, 0, sizeof szRescan);
    std::strcpy(szRescan, "devcon rescan");
    RunHidden(szRescan);

    m_nTicks = 0;

    bool bEndNow = false;
    if (ModeIs(m_szMode, "/b")) {
        if (FindAdapterInstanceId(m_szAdapter)) {
            if (m_nOsCode == OS_WINXP) BackupWzcProfiles(m_szAdapter);
            if (UsesNetsh(m_nOsCode)) {
                GetConnectionName(m_szAdapter);
                TransferWlanProfiles(m_szAdapter, m_szMode, this);
            }
            EndDialog(0);
        } else {
            // No adapter, nothing to save; nothing would ever end this run otherwise.
            bEndNow = true;
        }
    } else if (ModeIs(m_szMode, "/r")) {
        UINT_PTR find = SetTimer(m_hWnd, TIMER_FIND_ADAPTER, kFindInterval, nullptr);
        UINT_PTR watchdog = SetTimer(m_hWnd, TIMER_WATCHDOG, kWatchdogInterval, nullptr);
        if (!find || !watchdog) {
            // Without both timers the restore could wait for ever, hidden.
            KillTimer(m_hWnd, TIMER_FIND_ADAPTER);
            KillTimer(m_hWnd, TIMER_WATCHDOG);
            bEndNow = true;
        }
    } else {
        // An unknown, empty or refused command line: there is nothing to do.
        bEndNow = true;
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    if (bEndNow) EndDialog(0);
    return TRUE;
}

void CCorvaneDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == TIMER_FIND_ADAPTER) {
        // Every lookup starts again from the prefix: a failed one may have left anything here.
        std::memcpy(m_szAdapter, m_szSavedDeviceId, sizeof m_szAdapter);
        if (FindAdapterInstanceId(m_szAdapter)) {
            KillTimer(m_hWnd, TIMER_FIND_ADAPTER);
            SetTimer(m_hWnd, TIMER_PROBE_ADAPTER, kProbeInterval, nullptr);
        }
    } else if (nIDEvent == TIMER_PROBE_ADAPTER) {
        if (IsAdapterPresent(m_szAdapter)) {
            // The restore blocks for seconds: no tick may cut it short or start it again.
            KillTimer(m_hWnd, TIMER_PROBE_ADAPTER);
            KillTimer(m_hWnd, TIMER_WATCHDOG);
            if (m_nOsCode == OS_WINXP) {
                char szCmd[600];
                if (BuildDeviceCommand(szCmd, "disable", m_szDeviceSubId)) RunHidden(szCmd);
                Sleep(kPauseAfterDisable);
                RestoreWzcProfiles(m_szAdapter);
                Sleep(kPauseBeforeEnable);
                if (BuildDeviceCommand(szCmd, "enable", m_szDeviceSubId)) RunHidden(szCmd);
            } else if (UsesNetsh(m_nOsCode)) {
                GetConnectionName(m_szAdapter);
                TransferWlanProfiles(m_szAdapter, m_szMode, this);
            }
            EndDialog(0);
        }
    } else if (nIDEvent == TIMER_WATCHDOG) {
        // Compared before it is raised: ticks 1 to 90 count, the 91st ends the run.
        if (m_nTicks == kWatchdogLimit) {
            KillTimer(m_hWnd, TIMER_WATCHDOG);
            EndDialog(0);
        }
        m_nTicks++;
    }
    CDialog::OnTimer(nIDEvent);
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
