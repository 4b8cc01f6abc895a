// Starts an outside command hidden and traces the start. Command lines are wide text: they carry
// folder, file and connection names that the ANSI code page may not spell.
#pragma once

#include "platform/win32.h"

// Starts the command and never waits for it.
void RunHidden(wchar_t* cmdLine);
// Starts the command, then waits until it has ended, but at most `maxWaitMs`; a command still
// running then is left to run and traced as "[Timeout]...".
void RunHiddenAndWait(wchar_t* cmdLine, DWORD maxWaitMs);
