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

// The same limits for wide text, in characters: a path of at most 259 characters, a command line
// of at most 599. A program's file name ("netsh.exe", "devcon.exe"), taken from the first word of
// a command line, has at most 63.
enum { TEXT_CHARS = MAX_PATH, COMMAND_CHARS = 600, PROGRAM_NAME_CHARS = 64 };

// The mode text of the command line: its first two characters.
struct ModeText {
    char text[MODE_BYTES];
};

// What follows the command line's last blank: the start of the adapter's hardware ID. It stays
// ANSI text, read with GetCommandLineA and matched against MatchingDeviceId read as ANSI: Windows
// allows only the characters 0x20 to 0x7F in a hardware ID. A prefix holding any other character
// reaches the tool as the ANSI code page spells it (a character it cannot spell as '?', or as the
// system's look-alike) and so matches no adapter, unless that spelling happens to be ASCII that
// a hardware ID begins with; the run then ends with its [No adapter] or [Gave up] line.
struct HardwarePrefix {
    char text[TEXT_BYTES];
};

// The adapter's NetCfgInstanceId, a GUID in braces.
struct InstanceId {
    char text[TEXT_BYTES];
};

// The name of the adapter's network connection, as netsh knows it. Users name connections in
// their own language ("Drahtlos Łącze"), so it is wide text, read with RegQueryValueExW.
struct ConnectionName {
    wchar_t text[TEXT_CHARS];
};

// The full path of a program the tool starts (devcon, netsh), found by the tool's own search.
struct ProgramPath {
    wchar_t text[TEXT_CHARS];
};

// The eight characters of the prefix that devcon selects the adapter by.
struct DeviceSubId {
    char text[SUB_ID_BYTES];
};
