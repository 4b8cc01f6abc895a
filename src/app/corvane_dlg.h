// The hidden host dialog: it carries the run request and receives the initialisation call and
// the timer ticks through which a whole run happens.
#pragma once
#include "app/framework.h"

enum : UINT_PTR {
    TIMER_FIND_ADAPTER = 0x12345677,
    TIMER_PROBE_ADAPTER = 0x12345678,
    TIMER_WATCHDOG = 0x12345679
};

class CCorvaneDlg : public CDialog {
public:
    explicit CCorvaneDlg(HWND hWndParent = nullptr);
    ~CCorvaneDlg() override;

    // The run request, filled by OnInitDialog.
    char m_szMode[3];
    char m_szAdapter[260];
    char m_szSavedDeviceId[260];
    char m_szDeviceSubId[9];
    int m_nOsCode;
    int m_nTicks;

    HICON m_hIcon;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
