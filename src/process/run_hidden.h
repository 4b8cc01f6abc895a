// Starts an outside command hidden and traces the start. Command lines are wide text: they carry
// folder, file and connection names that the ANSI code page may not spell.
#pragma once

#include "platform/win32.h"

// Starts the command and never waits for it. True when it was started.
bool RunHidden(wchar_t* cmdLine);
// Starts the command like RunHidden and hands back its process handle, which the caller waits
// for and closes; null when it did not start.
HANDLE RunHiddenKept(wchar_t* cmdLine);
// Starts the command, then waits until it has ended, but at most `maxWaitMs`; a command still
// running then is left to run and traced as "[Timeout]...", and one that ended with an exit code
// other than 0 as "[Exit code]...". True when it was started, ended within the wait and exited 0.
// With `redirectionOff`, WOW64 file-system redirection is off while the program is found and
// started (ScopedRedirectionOff), and on again before the wait.
bool RunHiddenAndWait(wchar_t* cmdLine, DWORD maxWaitMs, bool redirectionOff);
