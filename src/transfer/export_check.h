// An export checked against the WLAN service: every profile the service lists for the interface,
// group policy's left out (netsh exports none of those), must have come with it. netsh may end
// well and still have skipped a profile it could not read; only the service's list shows it.
#pragma once
#include "transfer/name_list.h"
#include "transfer/wlan_adapter.h"

// False when a listed profile is not among `exported` (the profile names read from the exported
// files), each such profile named in a "[Not saved]" line. A list that cannot be read is one
// "[Not checked]" line, and checks nothing.
bool CheckAgainstService(const WlanAdapter& adapter, const NameList& exported);
