// Heap allocations counted for the native heap benchmark. Every allocation of the process goes
// through the replaced malloc family and operator new (alloc_count.cpp); while a run is being
// counted, each one is charged either to the tool or to the platform beneath it.
//
// Which side an allocation belongs to is decided by PlatformDepth(): the link wraps every call
// from the tool into winsim (platform_calls.cpp), and the wrapper raises the depth for the time
// of the call. winsim keeps its registry, timeline and process records in standard containers,
// so its own allocations are many; they are charged to the platform, never to the tool. Code
// that winsim calls back (the dialog procedure) lowers the depth to zero again: that is the
// tool's code, and what it allocates is the tool's.
#pragma once

#include <cstddef>

namespace heapcount {

struct Counts {
    unsigned long calls = 0;         // malloc, calloc, realloc, aligned forms, operator new
    unsigned long long bytes = 0;    // sizes asked for
};

struct RunCounts {
    Counts tool;
    Counts platform;
};

// Starts counting (both sides zero); EndRun stops it and gives what was counted.
void BeginRun();
RunCounts EndRun();

// Raised by the wrapped platform calls, lowered around callbacks into the tool.
int& PlatformDepth();

}  // namespace heapcount
