// The hidden host dialog: it hosts one run, handing it the initialisation call and the timer
// ticks, and ends when the run says it has ended.
#pragma once
#include "app/framework.h"
#include "run/profile_run.h"
#include "run/run_request.h"

class CCorvaneDlg : public CDialog {
public:
    // `request` is what the command line asked of the run.
    explicit CCorvaneDlg(const RunRequest& request, HWND parent = nullptr);
    ~CCorvaneDlg() override;

    // The run the dialog hosts; its outcome is final once the dialog has ended.
    ProfileRun m_run;
    HICON m_icon;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR timerId);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
