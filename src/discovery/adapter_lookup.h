// From a hardware-ID prefix to the adapter's instance ID, its connection name and its device.
#pragma once

// The prefix rule: true when `registryText` begins with `callerText`, the ASCII letters A to Z
// compared without case and every other byte as it is. Also names the WZC interface subkey.
bool MatchesPrefix(const char* registryText, const char* callerText);

// `adapter` is a 260-byte buffer holding the hardware-ID prefix. On success it holds the
// adapter's instance ID; otherwise it is unchanged.
bool FindAdapterInstanceId(char* adapter);
// `adapter` holds an instance ID; afterwards it holds the connection name, is empty when the
// name could not be read, or is unchanged when no connection belongs to it.
void GetConnectionName(char* adapter);
// True when "\\.\<instance ID>" opens for reading and writing (it is closed again at once).
bool IsAdapterPresent(const char* instanceId);
