// The application object and the process's whole life after static initialisation.
#include "app/corvane_app.h"

#include "app/cmdline.h"
#include "app/corvane_dlg.h"
#include "process/trace.h"

// The framework's one application object. Its constructor only stores pointers, so nothing can
// throw before main.
CCorvaneApp theApp;  // NOLINT(cert-err58-cpp)

CCorvaneApp::CCorvaneApp() = default;

CCorvaneApp::~CCorvaneApp() = default;

BOOL CCorvaneApp::InitInstance() {
    INITCOMMONCONTROLSEX initCtrls;
    initCtrls.dwSize = sizeof(initCtrls);
    initCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&initCtrls);

    CCorvaneDlg dlg;
    m_pMainWnd = &dlg;
    if (dlg.DoModal() == -1) {
        // The run lives in the dialog: without it nothing at all is done, and a backup that ends so
        // looks exactly like one that saved the profiles, unless the viewer is told.
        TraceLine("[Gave up]the tool's hidden window could not be made (error %lu); nothing was done",
                  static_cast<unsigned long>(GetLastError()));
    }
    m_pMainWnd = nullptr;

    // No message loop of our own: the process ends as soon as the dialog has ended.
    return FALSE;
}

int CorvaneMain(const char* fullCommandLine) {
    theApp.m_lpCmdLine = CommandLineText(fullCommandLine ? fullCommandLine : "");
    theApp.InitInstance();
    // Nothing reads an exit status of this tool; a fixed 0 keeps installers' logs quiet.
    return 0;
}
