// The restore's add loop waits three seconds after every netsh it starts; the benchmark wants
// what the loop costs besides those waits. This file compiles the tool's own wlan_transfer.cpp a
// second time, for the benchmark alone, with its Sleep calls renamed to BenchSleep, which only
// counts them. The tool itself is never built this way: corvane.exe and the test programs link
// the unchanged object from corvane_logic.
//
// The benchmark links this object before corvane_logic, so the linker takes TransferWlanProfiles
// and the two redirection pointers from here and never pulls the library's wlan_transfer.o; were
// it ever pulled as well, the link would fail with duplicate symbols rather than mix the two.
#include "nopause.h"

int g_benchPauses = 0;
unsigned long g_benchPausedMs = 0;

namespace {
void BenchSleep(DWORD milliseconds) {
    ++g_benchPauses;
    g_benchPausedMs += milliseconds;
}
}  // namespace

// After <windows.h>, so that only the calls in the transfer's own code are renamed.
#define Sleep BenchSleep
#include "transfer/wlan_transfer.cpp"
#undef Sleep
