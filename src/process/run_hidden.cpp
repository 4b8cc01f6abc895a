// Starts devcon or netsh with their console hidden. The backup's export is waited for (it must have
// finished before the installer removes the adapter), and a restore's adds are kept so that their
// exit codes are read; so are an XP restore's devcon disable and enable (the rescan never is).
// The record of a start is its two trace lines.
#include "process/run_hidden.h"

#include <cstdio>
#include <cstring>

#include "platform/texts.h"
#include "platform/wide_text.h"
#include "platform/win32.h"
#include "process/program_path.h"
#include "process/redirection.h"
#include "report/trace.h"
#include "report/trace_tags.h"

namespace {

// Starts the command and traces it; hands the child's process handle to a caller that asks for
// it (null when the start failed).
bool StartHidden(wchar_t* cmdLine, HANDLE* processOut) {
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;

    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);

    // The program's file is named outright, so the platform's own search, which tries the
    // current folder early, never runs. The command line is passed unchanged.
    ProgramPath program;
    BOOL result = FALSE;
    DWORD error = FindProgramFile(cmdLine, program);
    if (error == 0) {
        // The program search leaves "file not found" behind from every place that did not hold
        // the program, and a successful start need not clear it: without this, the trace of a
        // good start would show ret=2 as if something had failed.
        SetLastError(0);
        result = CreateProcessW(program.text, cmdLine, NULL, NULL, FALSE, NORMAL_PRIORITY_CLASS, NULL, NULL, &startup,
                                &process);
        // Read before any other call can overwrite it; this is the value the trace reports.
        error = GetLastError();
    }

    // Only a caller that waits keeps the process handle; the thread's is never needed.
    if (processOut != NULL) *processOut = NULL;
    if (result) {
        CloseHandle(process.hThread);
        if (processOut != NULL)
            *processOut = process.hProcess;
        else
            CloseHandle(process.hProcess);
    }

    // The command line goes in as a piece of the line, never as a format, so '%' and quotes
    // survive; the viewer gets it in the ANSI code page, as every trace line.
    TraceWithName(TAG_CREATE_PROCESS "cmdLine=", cmdLine, "");
    TraceLine("result=%d ret=%d", static_cast<int>(result), static_cast<int>(error));
    return result != FALSE;
}

}  // namespace

bool RunHidden(wchar_t* cmdLine) { return StartHidden(cmdLine, NULL); }

HANDLE RunHiddenKept(wchar_t* cmdLine) {
    HANDLE process = NULL;
    StartHidden(cmdLine, &process);
    return process;
}

bool RunHiddenAndWait(wchar_t* cmdLine, DWORD maxWaitMs, bool redirectionOff) {
    HANDLE process = NULL;
    {
        // Only finding and creating the process needs the 64-bit system folder. Redirection is a
        // state of the whole thread, every file it opens included, so it is not left off for the
        // minute the wait may take.
        ScopedRedirectionOff redirection(redirectionOff);
        StartHidden(cmdLine, &process);
    }
    if (process == NULL) return false;
    DWORD waited = WaitForSingleObject(process, maxWaitMs);
    bool done = waited == WAIT_OBJECT_0;
    if (waited == WAIT_TIMEOUT) {
        // The run goes on without it; the viewer should know that it may not have finished.
        TraceLine(TAG_TIMEOUT "still running after %lu ms; no longer waited for",
                  static_cast<unsigned long>(maxWaitMs));
    } else if (waited == WAIT_OBJECT_0) {
        // A program that ended says by its exit code whether it did its work: netsh's export
        // ends with 1 when, for one, the interface or the folder is not there.
        wchar_t program[PROGRAM_NAME_CHARS];
        size_t nameLength = 0;
        while (cmdLine[nameLength] != L'\0' && cmdLine[nameLength] != L' ') ++nameLength;
        WideLine(program, PROGRAM_NAME_CHARS).Add(cmdLine, nameLength);
        char detail[96];
        DWORD exitCode = 0;
        if (!GetExitCodeProcess(process, &exitCode)) {
            // Ten digits and fixed words: always fits.
            (void)std::snprintf(detail, sizeof detail, " ended, and its exit code could not be read (error %lu)",
                                static_cast<unsigned long>(GetLastError()));
            TraceWithName(TAG_EXIT_CODE, program, detail);
            done = false;
        } else if (exitCode != 0) {
            (void)std::snprintf(detail, sizeof detail, " ended with exit code %lu: it may not have done its work",
                                static_cast<unsigned long>(exitCode));
            TraceWithName(TAG_EXIT_CODE, program, detail);
            done = false;
        }
    } else {
        // A wait that fails returns at once: the run would end while the command may still be at
        // work, which looks exactly like a finished one unless the viewer is told.
        TraceLine(TAG_WAIT "could not wait for it (error %lu); it may still be running",
                  static_cast<unsigned long>(GetLastError()));
    }
    CloseHandle(process);
    return done;
}
