// A trace viewer whose thread has stopped, as a real window of another process: hung_viewer.exe
// makes a "TMainFrame" window titled "TRACE Window" and never takes a message. Every trace line
// sent to it must come back, bounded, while the viewer stays hung; a plain send would wait here
// until the viewer ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report/trace.h"
#include "windows/bin_path.h"

namespace {

HANDLE StartHungViewer() {
    std::string cmdLine = "\"" + BinPath("e2e-progs/hung_viewer.exe") + "\" 120000";
    std::vector<char> buffer(cmdLine.begin(), cmdLine.end());
    buffer.push_back('\0');
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    if (!CreateProcessA(NULL, buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return NULL;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

TEST(HungViewer, TraceLinesComeBackWhileTheViewerNeverAnswers) {
    HANDLE viewer = StartHungViewer();
    ASSERT_TRUE(viewer != NULL);
    HWND window = NULL;
    for (int i = 0; i < 300 && window == NULL; ++i) {
        window = FindWindowA("TMainFrame", "TRACE Window");
        if (window == NULL) Sleep(100);
    }
    ASSERT_TRUE(window != NULL) << "hung_viewer.exe made no window";

    // Four lines: a backup's rescan and export. Each may cost the bound of one second, less once
    // the system calls the window hung. The limit below only tells a bounded send from one that
    // waited for the viewer to end (120 s).
    DWORD start = GetTickCount();
    for (int i = 0; i < 4; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %d", i);
        TraceMessage(line);
    }
    DWORD elapsed = GetTickCount() - start;
    std::printf("[ hung viewer ] 4 trace lines returned after %lu ms\n", static_cast<unsigned long>(elapsed));
    EXPECT_LT(elapsed, 30000u);
    EXPECT_EQ(WaitForSingleObject(viewer, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the viewer stayed hung throughout";

    TerminateProcess(viewer, 0);
    WaitForSingleObject(viewer, 10000);
    CloseHandle(viewer);
}

}  // namespace
