// Starts an outside command hidden and traces the start.
#pragma once

#include "platform/win32.h"

// Starts the command and never waits for it.
void RunHidden(char* cmdLine);
// Starts the command, then waits until it has ended, but at most `maxWaitMs`; a command still
// running then is left to run and traced as "[Timeout]...".
void RunHiddenAndWait(char* cmdLine, DWORD maxWaitMs);
