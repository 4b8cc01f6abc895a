// The run request: what the command line and the running Windows ask of this run. The dialog
// fills it once when it starts and reads it on every timer tick.
#pragma once
#include "discovery/os_version.h"
#include "platform/texts.h"

struct RunRequest {
    ModeText mode;
    HardwarePrefix prefix;
    DeviceSubId subId;
    // The version code Windows reported, for the run line.
    OsCode windows;
    // The code whose way of moving profiles the run takes: `windows`, except that "/newer" sends 16
    // down the road of 6.1 (CodeForProfileTransfer). Every decision of the run asks this one.
    OsCode road;
    bool newer;  // "/newer" stood among the words between the mode and the prefix
};
