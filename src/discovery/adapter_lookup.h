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
    // How many class subkeys matched, and which ("0003 {GUID}, 0007 {GUID}", cut with "..." when
    // long), for the one line a run sends when more than one did. `opens`: the device of the
    // instance found opened during the lookup.
    int matches;
    char matched[160];
    bool opens;
};

// The instance ID of the adapter whose MatchingDeviceId begins with `prefix`. The class key keeps
// the subkeys of adapters no longer present (an adapter once plugged into another port has an
// instance of its own), so among the matches the first whose device opens is taken; only when
// none opens, the first match. On success `id` holds it; otherwise `id` is unchanged. `report`,
// when given, says how the lookup ended: a search that could not read every subkey never claims
// that none matches.
bool FindAdapterInstanceId(const HardwarePrefix& prefix, InstanceId& id, LookupReport* report = nullptr);
// True when a network subkey that begins with `id` has a connection key: `name` then holds its
// Name, as wide text, or is empty when the name could not be read. False (and `name` unchanged)
// otherwise.
bool GetConnectionName(const InstanceId& id, ConnectionName& name);
// True when "\\.\<instance ID>" opens for reading and writing (it is closed again at once).
bool IsAdapterPresent(const InstanceId& id);
