// devcon disable and enable on the adapter, selected by the device sub-ID of its hardware-ID
// prefix: the sub-ID and the command that carries it are made in one place, so no other room
// needs to know where in the prefix the sub-ID lies.
#include "road/device_command.h"

#include <cstring>

#include "platform/wide_text.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "report/trace_tags.h"

namespace {
const size_t SUB_ID_OFFSET = 13;  // the sub-ID starts at this offset of the prefix
const size_t SUB_ID_CHARS = SUB_ID_BYTES - 1;

// How long a restore waits for devcon to take the adapter down or bring it up. It usually takes a
// second or two; a driver that refuses can hold it much longer, and the restore must still end.
const DWORD DEVCON_WAIT_MS = 30000;

// "devcon <verb> *<sub-ID>*". A sub-ID shorter than the full eight characters would select far
// more devices than the adapter ("devcon disable **" selects every device of the machine), so
// then no command is built and false is returned.
bool BuildDeviceCommand(wchar_t (&cmd)[COMMAND_CHARS], const char* verb, const DeviceSubId& subId) {
    cmd[0] = L'\0';
    if (strnlen(subId.text, sizeof subId.text) < SUB_ID_CHARS) return false;
    WideLine line(cmd, COMMAND_CHARS);
    line.AddAscii("devcon ").AddAscii(verb).AddAscii(" *").AddAscii(subId.text).AddAscii("*");
    return line.Fits();
}
}  // namespace

bool MakeDeviceSubId(const HardwarePrefix& prefix, DeviceSubId& subId) {
    // Always terminated: a longer prefix (a further &SUBSYS_ part) must not leave it open, and a
    // prefix that fills its holder must not lend bytes from beyond its end.
    std::memset(subId.text, 0, sizeof subId.text);
    size_t length = strnlen(prefix.text, sizeof prefix.text);
    for (size_t i = 0; i < SUB_ID_CHARS && SUB_ID_OFFSET + i < length; ++i)
        subId.text[i] = prefix.text[SUB_ID_OFFSET + i];
    return strnlen(subId.text, sizeof subId.text) == SUB_ID_CHARS;
}

// A devcon exit code of 1, "restart needed", leaves the adapter as it was until then, so only 0
// counts. The runner traces a [Timeout] or an [Exit code] line; the [Device] line says what that
// means for the profiles.
bool RunDeviceCommand(const char* verb, const DeviceSubId& subId, const char* meaning) {
    wchar_t command[COMMAND_CHARS];
    if (BuildDeviceCommand(command, verb, subId) && RunHiddenAndWait(command, DEVCON_WAIT_MS, false)) return true;
    TraceLine(TAG_DEVICE "devcon %s did not %s; %s", verb,
              verb[0] == 'd' ? "take the adapter down" : "bring the adapter up again", meaning);
    return false;
}
