// A backup on Windows Vista and 7: one "netsh wlan export profile" of the connection's profiles
// into the staging folder; the files are hashed and checked against the WLAN service's list, and
// only then take the place of the adapter's earlier files, with the saved set's record.
#pragma once
#include <cstddef>

#include "outcome/run_outcome.h"
#include "platform/win32.h"
#include "transfer/wlan_adapter.h"

// `folder` is the profile folder's path, `folderLength` its length (it is cut when that is not
// below TEXT_CHARS: the export then refuses). `*replaced` is set when the export took the place
// of the earlier files. Every way in which the export did not run to its end saves less than the
// adapter has: partly done.
RunOutcome ExportProfiles(const WlanAdapter& adapter, const wchar_t* folder, size_t folderLength, bool redirectionOff,
                          bool* replaced);
