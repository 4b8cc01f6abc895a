// The devcon commands that take the adapter down and bring it up around a Windows XP restore, and
// the device sub-ID they select it by, made here from the hardware-ID prefix.
#pragma once
#include "platform/texts.h"

// The sub-ID: the prefix's characters at offsets 13 to 20 ("PID_BBBB" of USB\VID_AAAA&PID_BBBB),
// always terminated; shorter or empty when the prefix is. True only when it has all eight
// characters, the only sub-ID that selects the adapter alone.
bool MakeDeviceSubId(const HardwarePrefix& prefix, DeviceSubId& subId);

// Runs "devcon <verb> *<sub-ID>*" on the adapter and waits for it, bounded. True only when devcon
// started, ended within the wait and said by its exit code that it did its work; otherwise one
// [Device] line says what that means for the profiles (`meaning`).
bool RunDeviceCommand(const char* verb, const DeviceSubId& subId, const char* meaning);
