// What a run did, as the exit status tells an installer that asked for it with "/status".
#pragma once

// Ordered so that a batch file's "if errorlevel N" (N or more) reads naturally: 0 the work was
// done, 1 to 3 there was nothing to do, 4 and up something an installer should look at.
enum RunStatus {
    STATUS_DONE = 0,                 // the profiles were saved or put back
    STATUS_NO_ADAPTER = 1,           // a backup: no installed adapter matches the prefix
    STATUS_NO_PROFILES = 2,          // the adapter has no profile to save, or none is saved to put back
    STATUS_NOT_ON_THIS_VERSION = 3,  // nothing is saved on this Windows (8 and later without /newer)
    STATUS_INCOMPLETE = 4,           // the work was done only in part, or could not be done
    STATUS_GAVE_UP = 5,              // a restore: the adapter did not come back in time
    STATUS_REFUSED = 6,              // the command line was refused
    STATUS_BUSY = 7                  // another run of the tool was still going: nothing was done
};

// The short meaning of a status, for the trace line that reports it.
const char* StatusMeaning(RunStatus status);

// What the profile transfers report as they go; the run turns it into its status at its end.
// Each note is made where the transfer traces the same decision (a line that says what was left
// undone), so the status and the trace never disagree.
void ResetRunNotes();
// Something was left undone: a move that stopped, a listing cut short, a command refused or not
// started, an export that failed or was still running when the wait ended.
void NoteWorkLeftUndone();
// One profile was moved, or one netsh command that carries profiles did its part.
void NoteProfileHandled();

// The status of the transfer part of a run: incomplete when anything was left undone, done when
// a profile was handled, and otherwise that there was no profile.
RunStatus StatusOfTransfer();
