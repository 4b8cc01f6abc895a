// The application object: runs the host dialog once and lets the process end.
#pragma once
#include "app/framework.h"

class CCorvaneApp : public CWinApp {
public:
    CCorvaneApp();
    ~CCorvaneApp() override;
    BOOL InitInstance() override;

    // The process's exit code: what the last run did when its command line asked for it with
    // "/status", and 0 otherwise, as installers written before the word existed expect.
    int m_exitCode;
};

extern CCorvaneApp theApp;

// The whole process after static initialisation: takes the command-line text out of the full
// command line, runs InitInstance and gives the exit status: the run's status when the command
// line holds "/status", and 0 otherwise, as callers have always had it.
int CorvaneMain(const char* fullCommandLine);
