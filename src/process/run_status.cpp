// The notes the transfers leave for the run's exit status. One run per process, one thread: two
// plain flags, reset when a run starts (the simulation tests run many in one process).
#include "process/run_status.h"

namespace {
bool g_leftUndone = false;
bool g_handled = false;
}  // namespace

const char* StatusMeaning(RunStatus status) {
    switch (status) {
    case STATUS_DONE:
        return "done";
    case STATUS_NO_ADAPTER:
        return "nothing to do: no adapter matches the prefix";
    case STATUS_NO_PROFILES:
        return "nothing to do: no profile to save or put back";
    case STATUS_NOT_ON_THIS_VERSION:
        return "nothing to do: nothing is saved on this version of Windows";
    case STATUS_INCOMPLETE:
        return "done only in part";
    case STATUS_GAVE_UP:
        return "gave up: the adapter did not come back in time";
    case STATUS_REFUSED:
        return "the command line was refused";
    case STATUS_BUSY:
        return "another run of the tool was still going; nothing was done";
    }
    return "unknown";
}

void ResetRunNotes() {
    g_leftUndone = false;
    g_handled = false;
}

void NoteWorkLeftUndone() { g_leftUndone = true; }

void NoteProfileHandled() { g_handled = true; }

RunStatus StatusOfTransfer() {
    if (g_leftUndone) return STATUS_INCOMPLETE;
    return g_handled ? STATUS_DONE : STATUS_NO_PROFILES;
}
