// The exit status an installer that asked for it with "/status" reads, and how a run's outcome
// maps to it. The status is only ever derived from an outcome, so a code and the line that
// explains it cannot disagree.
#pragma once
#include "outcome/run_outcome.h"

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

RunStatus StatusOf(RunOutcome outcome);

// The short meaning of a status, for the trace line that reports it.
const char* StatusMeaning(RunStatus status);
