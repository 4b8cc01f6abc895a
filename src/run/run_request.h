// The run request: what the command line and the running Windows ask of this run. The command
// line is read into it once, before the host window exists (ReadRunRequest); the run adds the
// version code and the road when it starts, and reads the request on every timer tick.
#pragma once
#include "discovery/os_version.h"
#include "platform/texts.h"
#include "road/profile_road.h"

// What the split made of a command-line text: taken, or why it was refused.
enum class LineVerdict {
    Taken,
    Empty,       // nothing after the program's name
    TooLong,     // more than 259 characters
    NoBlank,     // no prefix can follow the mode
    EmptyPrefix  // the text ends in a blank
};

// The option words an installer may put between the mode and the prefix, in any case and any
// order: "/newer" (read by SplitCommandLine), "/status" and "/log".
struct OptionWords {
    bool status;  // the exit status says what the run did
    bool log;     // every trace line also goes to corvane.log beside the tool
    // The words between the mode's word and the prefix that are none of the three, each after a
    // blank, as they stood. Only as many whole words as fit; `more` says some were left out.
    char unknown[TEXT_BYTES];
    bool more;
};

struct RunRequest {
    // From the command line.
    LineVerdict verdict;
    ModeText mode;  // empty when the line was refused
    HardwarePrefix prefix;
    bool newer;  // "/newer" stood among the words between the mode and the prefix
    OptionWords options;
    // From the running Windows, when the run starts.
    // The version code Windows reported, for the run line.
    OsCode windows;
    // The way the run's profiles take, chosen once from `windows` and `newer` (ChooseRoad).
    ProfileRoad road;
};
