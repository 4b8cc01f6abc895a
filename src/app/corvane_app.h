// The application object: runs the host dialog once and lets the process end.
#pragma once
#include "app/framework.h"

class CCorvaneApp : public CWinApp {
public:
    CCorvaneApp();
    ~CCorvaneApp() override;
    BOOL InitInstance() override;
};

extern CCorvaneApp theApp;

// The whole process after static initialisation: takes the command-line text out of the full
// command line, runs InitInstance and gives the exit status (always 0).
int CorvaneMain(const char* fullCommandLine);
