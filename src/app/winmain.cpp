// Windows entry point of corvane.exe.
#include "app/corvane_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    theApp.m_instance = instance;
    return CorvaneMain(GetCommandLineA());
}
