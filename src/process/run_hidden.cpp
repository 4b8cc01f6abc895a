// Starts devcon or netsh with their console hidden and forgets them: the tool never waits for a
// child and never reads what it did. The only record of a start is its two trace lines.
#include "process/run_hidden.h"

#include <cstring>

#include "platform/win32.h"
#include "process/trace.h"

void RunHidden(char* cmdLine) {
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;

    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);

    BOOL result = CreateProcessA(NULL, cmdLine, NULL, NULL, FALSE, NORMAL_PRIORITY_CLASS, NULL, NULL, &startup,
                                 &process);
    // Read before any other call can overwrite it; this is the value the trace reports.
    DWORD error = GetLastError();

    // Nothing here ever looks at the child again, so its handles would only leak.
    if (result) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    // The command line goes in as an argument, never as a format, so '%' and quotes survive.
    char text[TRACE_TEXT_BYTES];
    FormatTrace(text, "[CreateProcess]cmdLine=%s", cmdLine);
    TraceMessage(text);
    FormatTrace(text, "result=%d ret=%d", static_cast<int>(result), static_cast<int>(error));
    TraceMessage(text);
}
