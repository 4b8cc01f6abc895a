// Windows entry point of corvane.exe.
#include "app/corvane_app.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    theApp.m_hInstance = hInstance;
    return CorvaneMain(GetCommandLineA());
}
