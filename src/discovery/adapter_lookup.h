// From a hardware-ID prefix to the adapter's instance ID, its connection name and its device.
#pragma once
#include "platform/texts.h"

// How a lookup of the instance ID ended, for the trace line of a run that found no adapter.
enum class LookupOutcome {
    Found,
    NoMatch,       // every adapter subkey was read, and none matches the prefix
    NoInstanceId,  // the first match has no instance ID yet (setup writes it a moment later)
    Failed         // a registry error kept a subkey from being read; `error` says which
};
struct LookupReport {
    LookupOutcome outcome;
    LSTATUS error;  // only for Failed: the first registry error met
};

// The instance ID of the first adapter whose MatchingDeviceId begins with `prefix`. On success
// `id` holds it; otherwise `id` is unchanged. `report`, when given, says how the lookup ended: a
// search that could not read every subkey never claims that none matches.
bool FindAdapterInstanceId(const HardwarePrefix& prefix, InstanceId& id, LookupReport* report = nullptr);
// True when a network subkey that begins with `id` has a connection key: `name` then holds its
// Name, as wide text, or is empty when the name could not be read. False (and `name` unchanged)
// otherwise.
bool GetConnectionName(const InstanceId& id, ConnectionName& name);
// True when "\\.\<instance ID>" opens for reading and writing (it is closed again at once).
bool IsAdapterPresent(const InstanceId& id);
