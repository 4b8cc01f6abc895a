// The run request: what the command line and the running Windows ask of this run. The dialog
// fills it once when it starts and reads it on every timer tick.
#pragma once
#include "discovery/os_version.h"
#include "platform/texts.h"
#include "road/profile_road.h"

struct RunRequest {
    ModeText mode;
    HardwarePrefix prefix;
    DeviceSubId subId;
    // The version code Windows reported, for the run line.
    OsCode windows;
    // The way the run's profiles take, chosen once from `windows` and `newer` (ChooseRoad).
    ProfileRoad road;
    bool newer;  // "/newer" stood among the words between the mode and the prefix
};
