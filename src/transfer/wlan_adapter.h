// The adapter a netsh transfer works for, by each of the names its parts know it by: the export,
// its check and the adds take it from here, without the transfer's entry point above them.
#pragma once

// The adapter a transfer works for, by each of its names.
struct WlanAdapter {
    // The hardware-ID prefix the installer names it by, the same before and after a reinstall and
    // whatever its connection is called then: it names the record of the files a backup saved.
    const char* prefix;
    // Its NetCfgInstanceId, "{...}": how the WLAN service knows its interface.
    const char* interfaceGuid;
    // Its connection's name: how netsh knows it.
    const wchar_t* connection;
};
