// The application object and the process's whole life after static initialisation.
#include "app/corvane_app.h"

#include "app/cmdline.h"
#include "app/corvane_dlg.h"
#include "report/trace.h"
#include "report/trace_tags.h"

// The framework's one application object. Its constructor only stores pointers, so nothing can
// throw before main.
CCorvaneApp theApp;  // NOLINT(cert-err58-cpp)

CCorvaneApp::CCorvaneApp() : m_nRunStatus(STATUS_INCOMPLETE) {}

CCorvaneApp::~CCorvaneApp() = default;

BOOL CCorvaneApp::InitInstance() {
    INITCOMMONCONTROLSEX initCtrls;
    initCtrls.dwSize = sizeof(initCtrls);
    initCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&initCtrls);

    CCorvaneDlg dlg(m_lpCmdLine);
    INT_PTR shown = dlg.DoModal();
    if (shown == -1) {
        // The run lives in the dialog: without it nothing at all is done, and a backup that ends so
        // looks exactly like one that saved the profiles, unless the viewer is told.
        TraceLine(TAG_GAVE_UP "the tool's hidden window could not be made (error %lu); nothing was done",
                  static_cast<unsigned long>(GetLastError()));
    }

    // A dialog that could not be created ran nothing of the run. Its option words were never
    // read, so they are read here: an installer that asked for a status learns why it got 4.
    m_nRunStatus = StatusOf(shown == -1 ? RunOutcome::NoWindow : dlg.m_outcome);
    OptionWords words;
    ReadOptionWords(m_lpCmdLine, words);
    if (words.status) TraceLine(TAG_STATUS "%d: %s", static_cast<int>(m_nRunStatus), StatusMeaning(m_nRunStatus));

    // No message loop of our own: the process ends as soon as the dialog has ended.
    return FALSE;
}

int CorvaneMain(const char* fullCommandLine) {
    theApp.m_lpCmdLine = CommandLineText(fullCommandLine ? fullCommandLine : "");
    theApp.InitInstance();
    // Installers written for the tool before "/status" existed take any other code for a failure:
    // without the word the status stays 0.
    OptionWords words;
    ReadOptionWords(theApp.m_lpCmdLine, words);
    return words.status ? static_cast<int>(theApp.m_nRunStatus) : 0;
}
