// Every text a run carries, each in a buffer of its own type. The size lives in the type, and a
// prefix cannot be handed on where an instance ID or a connection name is meant.
#pragma once
#include "platform/win32.h"

enum {
    MODE_BYTES = 3,         // "/b" or "/r" and the terminator
    TEXT_BYTES = MAX_PATH,  // prefixes, instance IDs, connection names, registry paths
    SUB_ID_BYTES = 9,       // eight characters of the hardware ID and the terminator
    COMMAND_BYTES = 600     // one command line handed to CreateProcessA
};

// The mode text of the command line: its first two characters.
struct ModeText {
    char text[MODE_BYTES];
};

// What follows the command line's last blank: the start of the adapter's hardware ID.
struct HardwarePrefix {
    char text[TEXT_BYTES];
};

// The adapter's NetCfgInstanceId, a GUID in braces.
struct InstanceId {
    char text[TEXT_BYTES];
};

// The name of the adapter's network connection, as netsh knows it.
struct ConnectionName {
    char text[TEXT_BYTES];
};

// The eight characters of the prefix that devcon selects the adapter by.
struct DeviceSubId {
    char text[SUB_ID_BYTES];
};
