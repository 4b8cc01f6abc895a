// The host dialog: every run starts in OnInitDialog and, when it is a restore, goes on in the
// ticks OnTimer hands it. The window only carries the run and hides on every paint.
#include "app/corvane_dlg.h"

#include "res/resource.h"

CCorvaneDlg::CCorvaneDlg(const RunRequest& request, HWND parent) : CDialog(IDD_CORVANE_DIALOG, parent), m_run(request) {
    m_icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CCorvaneDlg::~CCorvaneDlg() = default;

BOOL CCorvaneDlg::OnInitDialog() {
    bool ended = m_run.Start(m_window);
    SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    if (ended) EndDialog(0);
    return TRUE;
}

void CCorvaneDlg::OnTimer(UINT_PTR timerId) {
    if (m_run.Tick(timerId)) EndDialog(0);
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
