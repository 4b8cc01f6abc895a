// The application object and the process's whole life after static initialisation.
#include "app/corvane_app.h"

#include "app/corvane_dlg.h"
#include "report/run_status.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "run/cmdline.h"

// The framework's one application object. Its constructor only stores pointers, so nothing can
// throw before main.
CCorvaneApp theApp;  // NOLINT(cert-err58-cpp)

CCorvaneApp::CCorvaneApp() : m_exitCode(0) {}

CCorvaneApp::~CCorvaneApp() = default;

BOOL CCorvaneApp::InitInstance() {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    // The command line is read here once; the run and the status below both take it from the request.
    RunRequest request;
    ReadRunRequest(m_commandLine ? m_commandLine : "", request);
    CCorvaneDlg dlg(request);
    INT_PTR shown = dlg.DoModal();
    if (shown == -1) {
        // The run lives in the dialog: without it nothing at all is done, and a backup that ends so
        // looks exactly like one that saved the profiles, unless the viewer is told.
        TraceLine(TAG_GAVE_UP "the tool's hidden window could not be made (error %lu); nothing was done",
                  static_cast<unsigned long>(GetLastError()));
    }

    // A dialog that could not be created ran nothing of the run, but the option words were read
    // before it: an installer that asked for a status learns why it got 4.
    RunStatus status = StatusOf(shown == -1 ? RunOutcome::NoWindow : dlg.m_run.m_outcome);
    bool wanted = request.options.status;
    m_exitCode = wanted ? static_cast<int>(status) : 0;
    if (wanted) TraceLine(TAG_STATUS "%d: %s", static_cast<int>(status), StatusMeaning(status));

    // No message loop of our own: the process ends as soon as the dialog has ended.
    return FALSE;
}

int CorvaneMain(const char* fullCommandLine) {
    theApp.m_commandLine = CommandLineText(fullCommandLine ? fullCommandLine : "");
    theApp.InitInstance();
    return theApp.m_exitCode;
}
