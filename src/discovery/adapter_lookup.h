// From a hardware-ID prefix to the adapter's instance ID, its connection name and its device.
#pragma once
#include "platform/texts.h"

// The prefix rule: true when `registryText` begins with `callerText`, the ASCII letters A to Z
// compared without case and every other byte as it is. Also names the WZC interface subkey.
bool MatchesPrefix(const char* registryText, const char* callerText);

// The instance ID of the first adapter whose MatchingDeviceId begins with `prefix`. On success
// `id` holds it; otherwise `id` is unchanged.
bool FindAdapterInstanceId(const HardwarePrefix& prefix, InstanceId& id);
// True when a network subkey that begins with `id` has a connection key: `name` then holds its
// Name, or is empty when the name could not be read. False (and `name` unchanged) otherwise.
bool GetConnectionName(const InstanceId& id, ConnectionName& name);
// True when "\\.\<instance ID>" opens for reading and writing (it is closed again at once).
bool IsAdapterPresent(const InstanceId& id);
