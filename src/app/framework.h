// The little of a Windows application framework that the tool needs: one application object
// whose InitInstance runs a modal dialog, and a dialog base that binds the dialog's messages to
// handlers. MFC is not available with MinGW, so this stands in for CWinApp and CDialog.
#pragma once
#include "platform/win32.h"

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    virtual BOOL InitInstance();

    // The command-line text (program name and the blanks after it dropped).
    const char* m_commandLine;
    HINSTANCE m_instance;
};

// The module that holds the dialog template and the icon: the executable itself.
HINSTANCE AfxGetResourceHandle();

class CDialog {
public:
    explicit CDialog(UINT templateId, HWND parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Creates the window from the template, calls OnInitDialog and runs the modal loop until
    // EndDialog; -1 when the dialog could not be created.
    INT_PTR DoModal();
    // Ends the modal run once the handler that is running has returned.
    void EndDialog(int result);

    HWND m_window;

protected:
    virtual BOOL OnInitDialog();
    // The message map: a derived dialog binds the messages it handles and returns TRUE for
    // them; every other message takes the dialog handling below.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Default dialog painting.
    void OnPaint();
    void OnOK();
    void OnCancel();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    HWND m_parent;
};
