// The floor of a whole backup run: the least a program can do that shows the tool's dialog
// template (it links the tool's own resource script), starts "devcon rescan" hidden and ends.
// No version check, no registry, no trace. Built a second time with FLOOR_COMMON_CONTROLS to add
// the common-controls initialisation that the tool's application object makes, so that the
// benchmark can tell what that one call costs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#ifdef FLOOR_COMMON_CONTROLS
#include <commctrl.h>
#endif

#include "res/resource.h"

namespace {

INT_PTR CALLBACK FloorProc(HWND window, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    char command[] = "devcon rescan";
    if (CreateProcessA(NULL, command, NULL, NULL, FALSE, NORMAL_PRIORITY_CLASS, NULL, NULL, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    EndDialog(window, 0);
    return TRUE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef FLOOR_COMMON_CONTROLS
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
#endif
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CORVANE_DIALOG), NULL, FloorProc, 0);
    return 0;
}
