// hung_viewer.exe MS: a window of the trace viewer's class and title whose thread stops taking
// messages at once, for MS milliseconds (default 60000), as a viewer held in a debugger does.
// A line sent to it is never answered. Prints "ready" once the window exists.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    DWORD ms = argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], NULL, 10)) : 60000;
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "TMainFrame";
    if (!RegisterClassA(&wc)) return 1;
    HWND window = CreateWindowExA(0, "TMainFrame", "TRACE Window", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, NULL, NULL,
                                  wc.hInstance, NULL);
    if (window == NULL) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    // No message loop: every message sent to the window waits until this process ends.
    Sleep(ms);
    return 0;
}
