// Starts an outside command hidden, never waits for it, and traces the start.
#pragma once

void RunHidden(char* cmdLine);
