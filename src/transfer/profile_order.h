// The order in which a connection prefers its wireless networks, kept across a reinstall. Windows
// tries a connection's profiles in the order of the WLAN service's profile list, and puts every
// added profile on top (below the group-policy profiles), so adds alone would leave the networks in
// the order of the adds. A backup records the list beside the exported profiles; a restore, after
// its adds, puts the recorded profiles back in that order.
#pragma once
#include "platform/texts.h"
#include "platform/win32.h"

// What became of the order. Only Failed is work left undone: without the WLAN API, with its
// service not running, with an interface it does not know, or without a record, the run does what
// it always did, and one line says so.
enum class OrderOutcome { Done, Unavailable, Failed };

// Asks the WLAN service for the profile list of the interface `interfaceGuid` ("{...}", the
// adapter's NetCfgInstanceId) and writes it, in order, into the record of `connectionName` in
// `folder` (the profile folder, without a backslash at the end). A record that could not be
// written is removed, so that no older order is ever put back in its place. Traces what it did.
OrderOutcome RecordProfileOrder(const char* interfaceGuid, const wchar_t* folder, const wchar_t* connectionName);

// Puts the profiles named in the record in its order at the top of the interface's list, below the
// group-policy profiles, which never move; a profile the record does not name stays below them.
// Each step is traced. Run after the adds, with file-system redirection on.
OrderOutcome RestoreProfileOrder(const char* interfaceGuid, const wchar_t* folder, const wchar_t* connectionName);
