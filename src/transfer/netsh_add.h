// A restore on Windows Vista and 7: every "*.xml" entry of the profile folder that the adapter's
// record names with the same SHA-256 is handed to "netsh wlan add profile", the last found first,
// with a pause after each command started; every other file is named and left alone.
#pragma once
#include <cstddef>

#include "outcome/run_outcome.h"
#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/wlan_adapter.h"

// `folder` is the profile folder's path, `folderLength` its length (it is cut when that is not
// below TEXT_CHARS: the restore then refuses). `savedConnection` gets the connection the saved set
// was exported from, as a whole record names it; it is left alone otherwise.
RunOutcome AddProfiles(const WlanAdapter& adapter, const wchar_t* folder, size_t folderLength, bool redirectionOff,
                       DWORD pauseMs, wchar_t (&savedConnection)[TEXT_CHARS]);
