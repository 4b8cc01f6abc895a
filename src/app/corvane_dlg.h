// The hidden host dialog: it carries the run request and receives the initialisation call and
// the timer ticks through which a whole run happens.
#pragma once
#include "app/cmdline.h"
#include "app/framework.h"
#include "app/run_request.h"
#include "discovery/adapter_lookup.h"
#include "process/run_lock.h"
#include "report/run_status.h"

enum : UINT_PTR { TIMER_FIND_ADAPTER = 0x12345677, TIMER_PROBE_ADAPTER = 0x12345678, TIMER_WATCHDOG = 0x12345679 };

class CCorvaneDlg : public CDialog {
public:
    // `commandLine` is the command-line text (the process's command line without the program's
    // name); it must outlive the dialog.
    explicit CCorvaneDlg(const char* commandLine, HWND parent = nullptr);
    ~CCorvaneDlg() override;

    // What the run was started with.
    const char* m_commandLine;
    // Filled by OnInitDialog from the command line and the running Windows.
    RunRequest m_request;
    // The adapter's instance ID once a lookup has found it.
    InstanceId m_instanceId;
    // Watchdog ticks counted so far.
    int m_ticks;
    // "/status", "/log" and the words not known, from the command line.
    OptionWords m_options;
    // How the run ended; final once the dialog has ended. Until a run has ended it is that nothing
    // was done, which is what a dialog that never ran its initialisation did.
    RunOutcome m_outcome;
    // How the restore's last lookup ended, for the line that says why a restore gave up.
    LookupReport m_lastLookup;

    HICON m_icon;
    // Held from the start of a backup or restore to the end of the dialog.
    RunLock m_runLock;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR timerId);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

protected:
    void TraceGaveUp() const;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
