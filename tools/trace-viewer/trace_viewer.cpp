// corvane-trace.exe: the window Corvane's trace lines go to.
//
//   corvane-trace.exe [/log FILE]
//
// Owns the top-level window the trace protocol names (report/trace_protocol.h) and lists every line that
// arrives by WM_COPYDATA with its local time, newest at the bottom. With /log FILE each line is
// also appended to FILE, text only, one line each, as it arrives: that file is what a person
// diagnosing a silent run (or a test) reads afterwards. WM_CLOSE ends the program.
//
// The log file is opened before the window exists, so anyone who waits for the window with
// FindWindowA knows that from then on every line is logged. Exit codes: 0 after the window was
// closed, 1 for a command line it does not understand, 2 when FILE cannot be opened, 3 when the
// window cannot be made; in those last three cases no window appears.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/trace_protocol.h"

namespace {

// What the list shows of one message. Corvane's lines are at most 254 characters; anything
// longer comes from some other sender and is shown cut, marked as such, while the log file gets
// it whole.
enum { SHOWN_TEXT_MAX = 1024, LIST_LINE_BYTES = SHOWN_TEXT_MAX + 64 };
// Oldest lines go once the list is this long, so a viewer left running for days stays small.
enum { LIST_MAX_LINES = 20000 };

HANDLE g_log = INVALID_HANDLE_VALUE;
HWND g_list = NULL;

// Appends text and a line end in one write, so that lines from a viewer whose log another
// program also appends to never interleave mid-line. The file is opened for appending only and
// written without a buffer of our own: every line is in the file when the sender's
// SendMessageA returns.
void LogLine(const char* text, size_t length) {
    if (g_log == INVALID_HANDLE_VALUE) return;
    static char line[65536];
    DWORD written = 0;
    if (length < sizeof line) {
        memcpy(line, text, length);
        line[length] = '\n';
        WriteFile(g_log, line, static_cast<DWORD>(length + 1), &written, NULL);
    } else {
        // Only a foreign sender gets here; its text is logged whole, in two writes.
        WriteFile(g_log, text, static_cast<DWORD>(length), &written, NULL);
        WriteFile(g_log, "\n", 1, &written, NULL);
    }
}

void ShowLine(const char* text, size_t length) {
    if (g_list == NULL) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[LIST_LINE_BYTES];
    size_t shown = length < static_cast<size_t>(SHOWN_TEXT_MAX) ? length : static_cast<size_t>(SHOWN_TEXT_MAX);
    int prefix =
        snprintf(line, sizeof line, "%02u:%02u:%02u.%03u  ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    if (prefix < 0) prefix = 0;
    memcpy(line + prefix, text, shown);
    line[prefix + shown] = '\0';
    // Room is left for the note: the time takes at most 25 bytes and the note at most 28.
    // cppcheck-suppress knownConditionTrueFalse ; true for a text longer than SHOWN_TEXT_MAX
    if (shown < length)
        (void)snprintf(line + prefix + shown, sizeof line - prefix - shown, " ... [%u more bytes]",
                       static_cast<unsigned>(length - shown));

    LRESULT count = SendMessageA(g_list, LB_GETCOUNT, 0, 0);
    if (count >= LIST_MAX_LINES) SendMessageA(g_list, LB_DELETESTRING, 0, 0);
    LRESULT index = SendMessageA(g_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (index >= 0) SendMessageA(g_list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

// The text is what lies before the first zero byte within cbData; a message without a zero (or
// with cbData 0) is taken cut at cbData. Nothing past cbData is ever read: only those bytes were
// copied into this process.
void OnCopyData(const COPYDATASTRUCT* data) {
    if (data == NULL) return;
    const char* bytes = static_cast<const char*>(data->lpData);
    size_t limit = bytes != NULL ? data->cbData : 0;
    size_t length = 0;
    while (length < limit && bytes[length] != '\0') ++length;
    if (length == 0) bytes = "";
    LogLine(bytes, length);
    ShowLine(bytes, length);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        g_list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0,
                                 0, 0, 0, window, NULL, reinterpret_cast<LPCREATESTRUCTA>(lParam)->hInstance, NULL);
        if (g_list == NULL) return -1;
        SendMessageA(g_list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
        // Wide enough for the longest line we show, so nothing hides past the right edge.
        SendMessageA(g_list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(8) * LIST_LINE_BYTES, 0);
        return 0;
    }
    case WM_SIZE:
        if (g_list != NULL) MoveWindow(g_list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_DESTROY:
        g_list = NULL;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Reads /log FILE (the switch in any case, also as -log). Returns false for anything else.
bool ReadArguments(const char** logPath) {
    *logPath = NULL;
    for (int i = 1; i < __argc; ++i) {
        const char* arg = __argv[i];
        bool isLog = (arg[0] == '/' || arg[0] == '-') && lstrcmpiA(arg + 1, "log") == 0;
        if (!isLog || i + 1 >= __argc || *logPath != NULL) return false;
        *logPath = __argv[++i];
    }
    return true;
}

void Complain(const char* what, const char* detail, DWORD error) {
    // No message box: the viewer also runs headless under test, where nobody would dismiss it.
    char text[1024];
    // A log path too long for the message is shown cut: the complaint still says what failed.
    if (error != 0)
        (void)snprintf(text, sizeof text, "corvane-trace: %s %s (error %lu)\n", what, detail,
                       static_cast<unsigned long>(error));
    else
        (void)snprintf(text, sizeof text, "corvane-trace: %s\n", what);
    OutputDebugStringA(text);
    // A failed write to stderr has nowhere else to be reported.
    (void)fputs(text, stderr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    const char* logPath = NULL;
    if (!ReadArguments(&logPath)) {
        Complain("usage: corvane-trace.exe [/log FILE]", NULL, 0);
        return 1;
    }
    if (logPath != NULL) {
        g_log = CreateFileA(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (g_log == INVALID_HANDLE_VALUE) {
            Complain("cannot open the log file", logPath, GetLastError());
            return 2;
        }
    }

    WNDCLASSA frameClass;
    memset(&frameClass, 0, sizeof frameClass);
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = instance;
    frameClass.hIcon = LoadIconA(NULL, MAKEINTRESOURCEA(32512));      // IDI_APPLICATION
    frameClass.hCursor = LoadCursorA(NULL, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    frameClass.lpszClassName = TRACE_VIEWER_CLASS;
    HWND frame = NULL;
    if (RegisterClassA(&frameClass))
        frame = CreateWindowExA(0, TRACE_VIEWER_CLASS, TRACE_VIEWER_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 720, 400, NULL, NULL, instance, NULL);
    if (frame == NULL) {
        Complain("cannot create the window", "", GetLastError());
        if (g_log != INVALID_HANDLE_VALUE) CloseHandle(g_log);
        return 3;
    }
    ShowWindow(frame, showCommand);
    UpdateWindow(frame);

    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (g_log != INVALID_HANDLE_VALUE) CloseHandle(g_log);
    return 0;
}
