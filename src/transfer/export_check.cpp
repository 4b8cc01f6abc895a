// The export's files against the service's list, profile by profile.
#include "transfer/export_check.h"

#include <cstdio>
#include <cstring>

#include "platform/wide_text.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/wlan_session.h"

namespace {

// What the export is checked against: the profile names read from the exported files.
struct ServiceCheck {
    const NameList* exported;
    int missing;
};

void CheckOneListed(const wchar_t* name, void* context) {
    ServiceCheck* check = static_cast<ServiceCheck*>(context);
    for (size_t at = 0; at < check->exported->used;)
        if (SameText(NextName(*check->exported, &at), name)) return;  // with case, as the service compares them
    ++check->missing;
    char tail[TRACE_TEXT_BYTES];
    // Fixed words: always fits.
    (void)std::snprintf(tail, sizeof tail, " is in the WLAN service's list, and netsh exported no file of it");
    if (WideLength(name) + sizeof TAG_NOT_SAVED + std::strlen(tail) < TRACE_PAYLOAD_BYTES)
        TraceWithName(TAG_NOT_SAVED "", name, tail);
    else
        TraceLine(TAG_NOT_SAVED "a profile%s", tail);
}

}  // namespace

bool CheckAgainstService(const WlanAdapter& adapter, const NameList& exported) {
    ServiceCheck check = {&exported, 0};
    const char* why = "";
    DWORD error = ERROR_SUCCESS;
    if (!ListUserProfiles(adapter.interfaceGuid, CheckOneListed, &check, &why, &error)) {
        char tail[TRACE_TEXT_BYTES];
        // Fixed words, a short reason and a number: always fits.
        (void)std::snprintf(tail, sizeof tail, " is not checked against the WLAN service's list: %s (error %lu)", why,
                            static_cast<unsigned long>(error));
        TraceWithName(TAG_NOT_CHECKED "the export of ", adapter.connection, tail);
        return true;
    }
    return check.missing == 0;
}
